// The one application object. Kept apart from the rest of the application
// so that tests, which bring their own, can link everything else.
#include "receiver_app.h"

CReceiverApp theApp;

#include "simlogger.h"

#include <iterator>

namespace {

// Generated at build time from sample_track.log, so the file stays the one
// copy of the data.
constexpr unsigned char kSampleTrack[] = {
#include "sample_track_log.inc"
};

}  // namespace

std::vector<unsigned char> BuiltInLog() {
  return {std::begin(kSampleTrack), std::end(kSampleTrack)};
}

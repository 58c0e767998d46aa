// What HICON and HDC point to. Private to the platform layer.
#pragma once

#include <QIcon>
#include <QPainter>

#include "gdi.h"

struct HICON__ {
  QIcon icon;
};

struct HDC__ {
  QPainter painter;
};

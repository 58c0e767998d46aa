// polvane-icon-png: writes the application icon as a PNG of one size for
// the desktop's icon theme, at build time.
//
//   polvane-icon-png <size> <output.png> <image.xpm>...
//
// The icon is pixel art in a few sizes. Each PNG is the largest given
// image whose size divides the wanted one, enlarged by whole pixels, so
// every size stays sharp and shows exactly the program's own picture.
// Exits with 1 and a line on standard error when no image fits or a file
// cannot be read or written.

#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

std::optional<QImage> SharpestSource(int size, int count, char** files) {
  std::optional<QImage> best;
  for (int i = 0; i < count; ++i) {
    QImage image(QString::fromLocal8Bit(files[i]), "XPM");
    if (image.isNull() || image.width() != image.height()) {
      std::fprintf(stderr, "polvane-icon-png: %s: not a square XPM image\n", files[i]);
      std::exit(1);
    }
    if (size % image.width() == 0 && (!best || image.width() > best->width())) best = image;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int size = argc > 3 ? std::atoi(argv[1]) : 0;
  if (size <= 0) {
    std::fprintf(stderr, "usage: polvane-icon-png <size> <output.png> <image.xpm>...\n");
    return 1;
  }
  const std::optional<QImage> source = SharpestSource(size, argc - 3, argv + 3);
  if (!source) {
    std::fprintf(stderr, "polvane-icon-png: no image whose size divides %d\n", size);
    return 1;
  }
  const QImage png = source->convertToFormat(QImage::Format_ARGB32)
                         .scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  if (!png.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "polvane-icon-png: %s: cannot write\n", argv[2]);
    return 1;
  }
  return 0;
}

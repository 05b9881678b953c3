// Renders SVG pictures to PNG files at build time.
//   qm_iconrender SIZE IN.svg OUT.png          one picture at SIZE x SIZE
//   qm_iconrender --sheet OUT.png IN.svg...    every picture at 16 and 32 px on a
//                                              light and a dark panel, one row each
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>

#include <cstdio>

namespace {

QImage render(const QString &svg, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return QImage();
    QPainter p(&image);
    renderer.render(&p);
    return image;
}

int sheet(const QString &out, const QStringList &svgs)
{
    const int cell = 40;
    const QColor panels[] = {QColor(0xef, 0xef, 0xef), QColor(0x2b, 0x2b, 0x2b)};
    QImage page(4 * cell, int(svgs.size()) * cell, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    QPainter p(&page);
    for (int row = 0; row < svgs.size(); ++row) {
        for (int col = 0; col < 4; ++col) {
            const QRect box(col * cell, row * cell, cell, cell);
            p.fillRect(box, panels[col / 2]);
            const int size = col % 2 ? 32 : 16;
            const QImage picture = render(svgs[row], size);
            if (picture.isNull()) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(svgs[row]));
                return 1;
            }
            p.drawImage(box.center() - QPoint(size / 2, size / 2) + QPoint(1, 1), picture);
        }
    }
    p.end();
    return page.save(out) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() >= 2 && args[0] == QLatin1String("--sheet"))
        return sheet(args[1], args.mid(2));
    bool ok = false;
    const int size = args.value(0).toInt(&ok);
    if (args.size() != 3 || !ok || size <= 0) {
        std::fprintf(stderr, "usage: qm_iconrender SIZE IN.svg OUT.png | --sheet OUT.png IN.svg...\n");
        return 2;
    }
    const QImage image = render(args[1], size);
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    return image.save(args[2]) ? 0 : 1;
}

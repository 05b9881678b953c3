#pragma once

#include <QWidget>

namespace qm {

// The drag handle between the address-book pane and the pages. Reports mouse
// positions in twips relative to the handle itself.
class SplitterHandle : public QWidget
{
    Q_OBJECT
public:
    explicit SplitterHandle(QWidget *parent = nullptr);

signals:
    void MouseDown(int x);
    void MouseMove(int x);
    void MouseUp(int x);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

} // namespace qm

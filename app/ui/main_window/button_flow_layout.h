#pragma once
// A row of buttons that wraps onto a further line when the tab is narrower
// than the row, instead of forcing the whole window wider. Left-aligned, so
// on a wide tab it looks like a button row followed by a stretch.
#include <QLayout>
#include <QList>

class ButtonFlowLayout : public QLayout {
public:
    explicit ButtonFlowLayout(QWidget* parent = nullptr, int spacing = 12);
    ~ButtonFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int spacing_;
};

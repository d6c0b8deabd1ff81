#pragma once
// The three rearrangeable panels at the top of the Reports tab: a group box
// that can be dragged by its title and dropped onto another panel.
#include <QGroupBox>
#include <QPoint>
#include <QString>

#include <optional>

inline const QString REPORT_PANEL_MIME_PREFIX = QStringLiteral("report-panel:");

class DraggableGroupBox : public QGroupBox {
    Q_OBJECT
public:
    DraggableGroupBox(const QString& panel_key, const QString& title, QWidget* parent = nullptr);

    // The title area: the top 32 pixels of the box.
    static bool _title_hit(const QPoint& pos);
    // The panel key of a drag's text, when it names another panel than `own_key`.
    static std::optional<QString> dragged_key(const QString& mime_text, const QString& own_key);

    QString panel_key;
    std::optional<QPoint> _drag_start_pos;

signals:
    void panelDropped(const QString& source_key, const QString& target_key);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

#pragma once
// Keeps every tab of a tab widget in view: the labels stand beside their
// icons while they fit, and give way to icon-only tabs (the name stays the
// tooltip and the accessible name) when the window is too narrow for them.
#include <QObject>
#include <QStringList>

class QTabWidget;

class TabLabels : public QObject {
    Q_OBJECT
public:
    // Watches `tabs` and sets `labels` (one per tab, in tab order) as texts or tooltips.
    TabLabels(QTabWidget* tabs, const QStringList& labels);

    // Labels when the labelled tab bar fits the tab widget's width, icons alone otherwise.
    void fit();
    bool icons_only() const { return icons_only_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_labels(bool with_text);
    QTabWidget* tabs_;
    QStringList labels_;
    bool icons_only_ = false;
};

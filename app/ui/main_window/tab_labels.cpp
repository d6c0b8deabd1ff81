#include "app/ui/main_window/tab_labels.h"

#include <QEvent>
#include <QTabBar>
#include <QTabWidget>

TabLabels::TabLabels(QTabWidget* tabs, const QStringList& labels) : QObject(tabs), tabs_(tabs), labels_(labels) {
    // Never scroll arrows: a tab hidden behind them is a tab nobody finds.
    tabs_->tabBar()->setUsesScrollButtons(false);
    tabs_->tabBar()->setExpanding(false);
    tabs_->tabBar()->setElideMode(Qt::ElideRight);
    show_labels(true);
    tabs_->installEventFilter(this);
}

void TabLabels::show_labels(bool with_text) {
    for (int i = 0; i < tabs_->count() && i < labels_.size(); ++i) {
        tabs_->setTabText(i, with_text ? labels_.at(i) : QString());
        tabs_->setTabToolTip(i, labels_.at(i));
        if (QWidget* page = tabs_->widget(i)) page->setAccessibleName(labels_.at(i));
    }
    icons_only_ = !with_text;
}

void TabLabels::fit() {
    // The labelled width is measured on the labels themselves, so a window that grows again gets them back.
    if (icons_only_) show_labels(true);
    if (tabs_->tabBar()->sizeHint().width() > tabs_->width()) show_labels(false);
}

bool TabLabels::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tabs_ && (event->type() == QEvent::Resize || event->type() == QEvent::StyleChange)) fit();
    return QObject::eventFilter(watched, event);
}

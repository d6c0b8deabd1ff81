#pragma once
// The tab "Erste Schritte": the numbered walk-through with its jump buttons.
#include <QString>
#include <QWidget>

#include <functional>

class TutorialTab : public QWidget {
    Q_OBJECT
public:
    using OpenTab = std::function<void(const QString& tab_key)>;
    TutorialTab(OpenTab open_tab, std::function<void()> manual_template, std::function<void()> start_import,
                QWidget* parent = nullptr);

private:
    OpenTab open_tab_;
    std::function<void()> manual_template_;
    std::function<void()> start_import_;
};

#pragma once
// The tab "Hilfe": every help topic on one page, built once.
#include <QString>
#include <QWidget>

#include <functional>

class QTextBrowser;

class HelpTab : public QWidget {
    Q_OBJECT
public:
    using OpenTab = std::function<void(const QString& tab_key)>;
    explicit HelpTab(OpenTab open_tab, QWidget* parent = nullptr);
    QTextBrowser* browser = nullptr;

private:
    OpenTab open_tab_;
};

/*
 * Lays out a title, a short intro and a text browser that takes the help page as one HTML text.
 * The page is set in the constructor and has no refresh, so the tab needs no reload when bookings
 * change.
 */
#include "app/ui/main_window/help_tab.h"

#include "app/help_content.h"
#include "app/ui/main_window/widgets.h"

#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>

HelpTab::HelpTab(OpenTab open_tab, QWidget* parent) : QWidget(parent), open_tab_(std::move(open_tab)) {
    setObjectName(QStringLiteral("help_tab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(14);
    layout->addWidget(widgets::set_section_title(new QLabel(QStringLiteral("Hilfe"), this)));
    auto* intro = widgets::set_muted(
        new QLabel(QStringLiteral("Hier finden Sie die Hilfetexte der App gesammelt und thematisch geordnet."), this));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("help_tab_browser"));
    // Web links open in the system's browser instead of replacing the help page.
    browser->setOpenExternalLinks(true);
    browser->setHtml(help_content::build_help_html());
    layout->addWidget(browser, 1);
}

/*
 * Displays the HTML built by help_content in a text browser with a Close button below it.
 */
#include "app/ui/dialogs/help_dialog.h"

#include "app/help_content.h"
#include "app/ui/main_window/widgets.h"

#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QVBoxLayout>

HelpDialog::HelpDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("help_dialog"));
    setWindowTitle(QStringLiteral("Kurzhilfe"));
    resize(760, 540);
    auto* layout = new QVBoxLayout(this);
    browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("help_browser"));
    // Web links open in the system's own program instead of replacing the help page in this
    // browser.
    browser->setOpenExternalLinks(true);
    browser->setHtml(help_content::build_help_html());
    layout->addWidget(browser);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    widgets::localize_dialog_buttons(buttons);
    // Close has the reject role in a button box, so its click arrives as rejected().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

/*
 * Keeps the German help texts in constant tables and turns them into strings for the user
 * interface. The topics carry the texts; tutorial steps and page sections refer to them by key,
 * and the lookup functions resolve a key with a linear search, falling back to a default when it
 * is unknown. build_help_html walks the sections, resolves their topics, appends the glossary and
 * escapes each text on its way into the markup. The tables are built during static initialisation,
 * so the functions must not be called from another source file's static initialisers.
 */
#include "app/help_content.h"

namespace help_content {

// The keys are joined by spelling alone to TUTORIAL_STEPS and HELP_SECTIONS, so a renamed key must
// change there too; a stale one raises no error and merely shows the fallback texts. With a
// duplicate key the later entry is never found. Bodies are plain text: markup written here would
// appear literally on the help page.
const std::vector<HelpTopic> HELP_TOPICS = {
    {QStringLiteral("getting_started"), QStringLiteral("Erste Schritte"), QStringLiteral("tutorial"),
     QStringLiteral("Starten Sie am besten mit einem Import. Danach prüfen Sie Kategorien, ergänzen bei Bedarf "
                    "Regeln und öffnen anschließend die Auswertung.")},
    {QStringLiteral("import_file"), QStringLiteral("Datei importieren"), QStringLiteral("start"),
     QStringLiteral("Importieren Sie zuerst einen Kontoauszug (CSV, Excel, camt oder MT940) oder eine ausgefüllte "
                    "Excel-Vorlage für manuelle Buchungen. Prüfen Sie in der Vorschau unbedingt Trennzeichen, Datum "
                    "und Beträge.")},
    {QStringLiteral("manual_bookings"), QStringLiteral("Manuelle Buchungen"), QStringLiteral("start"),
     QStringLiteral("Für Kassenzettel oder Barausgaben erzeugen Sie eine Excel-Vorlage aus der App. Tragen Sie "
                    "dort Buchungen zeilenweise ein und importieren Sie die Datei anschließend wie eine normale "
                    "Importdatei.")},
    {QStringLiteral("categories_basic"), QStringLiteral("Kategorien"), QStringLiteral("categories"),
     QStringLiteral("Kategorien strukturieren Ihre Auswertungen. Legen Sie Haupt- und Unterkategorien an und "
                    "halten Sie die Struktur möglichst stabil, damit Regeln und Budgets sauber greifen.")},
    {QStringLiteral("rules_basic"), QStringLiteral("Regeln"), QStringLiteral("rules"),
     QStringLiteral("Regeln ordnen Buchungen automatisch zu. Beginnen Sie mit einfachen Suchbegriffen und "
                    "erweitern Sie bei Bedarf um eine zweite Bedingung. Testen Sie neue Regeln zuerst, bevor Sie "
                    "sie auf bestehende Buchungen anwenden.")},
    {QStringLiteral("imports_basic"), QStringLiteral("Importe"), QStringLiteral("imports"),
     QStringLiteral("Im Reiter Importe sehen Sie frühere Einlesevorgänge. Dort können Sie prüfen, welche Datei "
                    "importiert wurde, und fehlerhafte Importe gezielt wieder löschen.")},
    {QStringLiteral("transactions_basic"), QStringLiteral("Buchungen"), QStringLiteral("transactions"),
     QStringLiteral(
         "In Buchungen können Sie suchen, filtern, Kategorien setzen und Buchungen aufteilen. Prüfen "
         "Sie neue oder ungewöhnliche Vorgänge zuerst dort. Markierte Buchungen löschen Sie mit der Taste Entf "
         "oder über das Kontextmenü der Tabelle.")},
    {QStringLiteral("split_booking"), QStringLiteral("Buchung aufteilen"), QStringLiteral("transactions"),
     QStringLiteral("Teilen Sie eine Buchung auf, wenn ein Gesamtbetrag zu mehreren Kategorien gehört. Achten Sie "
                    "darauf, dass die Summe aller Teilbeträge exakt dem Ursprungsbetrag entspricht.")},
    {QStringLiteral("report_period"), QStringLiteral("Zeitraum in Auswertung"), QStringLiteral("reports"),
     QStringLiteral("Wählen Sie zuerst einen sinnvollen Zeitraum. Für schnelle Analysen eignen sich aktueller "
                    "Monat oder aktuelles Jahr. Für Spezialfälle wechseln Sie auf Benutzerdefiniert.")},
    {QStringLiteral("report_budget"), QStringLiteral("Budgetsicht"), QStringLiteral("reports"),
     QStringLiteral("Die Budgetsicht zeigt je nach Auswahl Monat, Quartal, Jahr oder eine kombinierte Sicht. "
                    "Grundlage ist das Valutadatum, damit Ihre Budgetkontrolle zeitlich sauber bleibt.")},
    {QStringLiteral("report_chart"), QStringLiteral("Diagramm und Kategorien"), QStringLiteral("reports"),
     QStringLiteral("Wählen Sie zuerst Diagrammtyp und Inhalt. Über „Kategorien auswählen“ können Sie die "
                    "Darstellung auf bestimmte Kategorien begrenzen und so große Auswertungen leichter lesbar "
                    "machen.")},
    {QStringLiteral("budgets_basic"), QStringLiteral("Budgets"), QStringLiteral("budgets"),
     QStringLiteral("Legen Sie Budgets erst an, wenn Kategorien und Regeln stabil sind. Dann können Abweichungen "
                    "je Monat, Quartal und Jahr zuverlässig ausgewertet werden.")},
};

// The second value is the visible tab label, not the topic's tab key: transactions_basic has the
// key "transactions" but the label "Buchungen". Nothing links the two, so moving a topic to
// another tab means changing both tables.
const std::vector<TutorialStep> TUTORIAL_STEPS = {
    {QStringLiteral("import_file"), QStringLiteral("Start")},
    {QStringLiteral("categories_basic"), QStringLiteral("Kategorien")},
    {QStringLiteral("rules_basic"), QStringLiteral("Regeln")},
    {QStringLiteral("manual_bookings"), QStringLiteral("Start")},
    {QStringLiteral("transactions_basic"), QStringLiteral("Buchungen")},
    {QStringLiteral("report_period"), QStringLiteral("Auswertung")},
    {QStringLiteral("budgets_basic"), QStringLiteral("Budgets")},
};

// The order here is the order on the help page. A topic left out of this table can still be looked
// up by key but does not appear on the page. Titles are escaped when the page is built, so the
// ampersand is written plainly.
const std::vector<HelpSection> HELP_SECTIONS = {
    {QStringLiteral("Erste Schritte"),
     {QStringLiteral("getting_started"), QStringLiteral("import_file"), QStringLiteral("manual_bookings")}},
    {QStringLiteral("Kategorien & Regeln"), {QStringLiteral("categories_basic"), QStringLiteral("rules_basic")}},
    {QStringLiteral("Buchungen & Importe"),
     {QStringLiteral("transactions_basic"), QStringLiteral("split_booking"), QStringLiteral("imports_basic")}},
    {QStringLiteral("Auswertung & Budgets"),
     {QStringLiteral("report_period"), QStringLiteral("report_chart"), QStringLiteral("report_budget"),
      QStringLiteral("budgets_basic")}},
};

// Terms carry no colon, because list_item adds it. The entries appear in this order after the last
// section.
const std::vector<GlossaryEntry> APP_GLOSSARY = {
    {QStringLiteral("Konto"),
     QStringLiteral("Ort, auf dem Geld liegt oder bewegt wird, zum Beispiel Girokonto, Barkasse, PayPal oder "
                    "Vereinskasse.")},
    {QStringLiteral("Buchung"), QStringLiteral("Ein einzelner Einnahmen- oder Ausgabenvorgang.")},
    {QStringLiteral("Kategorie"),
     QStringLiteral("Die fachliche Zuordnung einer Buchung, zum Beispiel Spenden, Getränke oder Versicherung.")},
    {QStringLiteral("Unterkategorie"), QStringLiteral("Eine feinere Gliederung innerhalb einer Kategorie.")},
    {QStringLiteral("Regel"),
     QStringLiteral("Eine automatische Zuordnung von Buchungen anhand von Suchbegriffen oder Bedingungen.")},
    {QStringLiteral("Budget"), QStringLiteral("Ein geplanter Betrag pro Kategorie und Zeitraum.")},
};

namespace {

// The pointer refers into HELP_TOPICS and stays valid because that vector is constant; the caller
// does not own it. Keys are compared exactly, including case, and an unknown or empty key gives
// null, which callers must test for.
const HelpTopic* find_topic(const QString& key) {
    for (const HelpTopic& topic : HELP_TOPICS) {
        if (topic.key == key) return &topic;
    }
    return nullptr;
}

QString list_item(const QString& label, const QString& text) {
    // Both values go into one arg call, which fills the placeholders in a single pass. With two
    // chained calls, a label containing "%2" would itself be filled with the text.
    return QStringLiteral("<li><b>%1:</b> %2</li>").arg(escape_html(label), escape_html(text));
}

}  // namespace

QString help_title(const QString& topic) {
    const HelpTopic* found = find_topic(topic);
    return found ? found->title : QStringLiteral("Hilfe");
}

QString help_body(const QString& topic) {
    const HelpTopic* found = find_topic(topic);
    return found ? found->body : QStringLiteral("Zu diesem Thema ist noch kein Hilfetext hinterlegt.");
}

QString help_tab(const QString& topic) {
    const HelpTopic* found = find_topic(topic);
    // The fallback is a real tab key, the one the import_file topic uses, so the result can be
    // used like that of a known topic.
    return found ? found->tab : QStringLiteral("start");
}

QString tutorial_button_text(const TutorialStep& step) { return QStringLiteral("Zum Reiter ") + step.tab_name; }

// Works in one pass over the characters, so the ampersand that begins a replacement is not escaped
// again. Text that is already escaped would have its ampersands escaped a second time, so call
// this just once per text.
QString escape_html(const QString& text) {
    QString out;
    // A replacement adds three to five characters, so 16 spare ones cover at least three of them.
    // Beyond that the string grows by itself; the reserve only saves reallocations.
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#x27;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Builds a fragment that starts at the heading, without a surrounding document element, and builds
// it anew on each call.
QString build_help_html() {
    QString html;
    html += QStringLiteral("<h2>%1</h2>").arg(escape_html(QStringLiteral("Saldarium – Hilfe")));
    html += QStringLiteral("<p>%1</p>")
                .arg(escape_html(QStringLiteral(
                    "Die Anwendung läuft lokal auf Ihrem Rechner. Ihre Daten bleiben auf Ihrem Gerät und es ist "
                    "keine Verbindung zu einem Onlinedienst erforderlich.")));
    for (const HelpSection& section : HELP_SECTIONS) {
        html += QStringLiteral("<h3>%1</h3><ul>").arg(escape_html(section.title));
        // Going through the lookups instead of the table means that an unknown key still yields a
        // list item, with the fallback title and text.
        for (const QString& topic : section.topics) html += list_item(help_title(topic), help_body(topic));
        html += QStringLiteral("</ul>");
    }
    html += QStringLiteral("<h3>%1</h3><ul>").arg(escape_html(QStringLiteral("Begriffe in der App")));
    for (const GlossaryEntry& entry : APP_GLOSSARY) html += list_item(entry.term, entry.explanation);
    html += QStringLiteral("</ul>");
    return html;
}

}  // namespace help_content

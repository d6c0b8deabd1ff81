/*
 * Turns the bytes of a camt.052 or camt.053 XML file into a StatementContent of accounts, balances
 * and bookings, or throws StatementFormatError with a German message. CamtReader streams through
 * the document and keeps just the path of open elements; each Acct, Bal or Ntry of a statement is
 * read into a small Node tree, evaluated and dropped. The free functions above the class pull
 * dates, signed amounts, codes and counterparties out of such trees. Order matters: the root
 * element decides which element names count, and an account's currency serves the balances and
 * entries that follow it.
 */
#include "app/import_service/camt_reader.h"

#include "app/formatting.h"
#include "app/text.h"

#include <QDate>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QtNumeric>

#include <algorithm>
#include <string_view>
#include <vector>

namespace import_service {

namespace {

const QString NAMESPACE_PREFIX = QStringLiteral("urn:iso:std:iso:20022:tech:xsd:");
const QString TOO_DEEP = QStringLiteral("Die XML-Elemente sind zu tief verschachtelt.");
const QString NO_ENTITIES =
    QStringLiteral("Die Datei enthält Entitäten; solche Dateien werden aus Sicherheitsgründen nicht gelesen.");
// Deeper than any camt message nests; bounds the element trees kept per entry.
constexpr int MAX_DEPTH = 48;

// Since this cannot return, side_of may end without a return value, and switch cases that end in a
// call to it do not fall through into the next case.
[[noreturn]] void fail(const QString& detail) { throw StatementFormatError(detail); }

// One element of an entry: its local name, text, currency attribute and children.
struct Node {
    QString name;
    // Holds just the characters directly inside this element, not those of its children. In an
    // indented file that includes the line breaks between children, which is why readers of this
    // field trim it.
    QString text;
    QString currency;  // the Ccy attribute of amounts
    std::vector<Node> children;

    // Returns a pointer into this node's own vector, valid as long as the tree lives and is not
    // changed; null when there is no such child.
    const Node* child(QLatin1String child_name) const {
        for (const Node& c : children) {
            if (c.name == child_name) return &c;
        }
        return nullptr;
    }
    // The first element along a path of child names ("RltdPties/Cdtr/Nm").
    const Node* at(std::string_view path) const {
        // Takes the first match at each step and does not go back to try a later sibling.
        // "Id/Othr/Id" looks up "Id", then "Othr", then "Id"; a missing step ends the loop with
        // null, and an empty path gives this node itself.
        const Node* node = this;
        while (node && !path.empty()) {
            const size_t slash = path.find('/');
            const std::string_view piece = path.substr(0, slash);
            node = node->child(QLatin1String(piece.data(), qsizetype(piece.size())));
            path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        }
        return node;
    }
    // A missing element and an empty one both give an empty string, so callers can chain fallbacks
    // with isEmpty() without testing for null.
    QString text_at(std::string_view path) const {
        const Node* node = at(path);
        return node ? text::trim(node->text) : QString();
    }
    std::vector<const Node*> all(QLatin1String child_name) const {
        std::vector<const Node*> out;
        for (const Node& c : children) {
            if (c.name == child_name) out.push_back(&c);
        }
        return out;
    }
};

// Reads the element whose start the reader is on, up to its end, as a tree.
Node read_tree(QXmlStreamReader& xml, int depth) {
    Node root;
    root.name = xml.name().toString();
    root.currency = xml.attributes().value(QLatin1String("Ccy")).toString();
    // The open elements, outermost first. The pointers stay valid because a children vector grows
    // only while its owner is on top of the stack, when none of the children already in it is open
    // any more.
    std::vector<Node*> stack{&root};
    while (!stack.empty() && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            // `depth` is the number of elements open above this tree, so the limit counts from the
            // document root and not from the entry.
            if (depth + int(stack.size()) > MAX_DEPTH) fail(TOO_DEEP);
            Node child;
            child.name = xml.name().toString();
            child.currency = xml.attributes().value(QLatin1String("Ccy")).toString();
            stack.back()->children.push_back(std::move(child));
            stack.push_back(&stack.back()->children.back());
            break;
        }
        case QXmlStreamReader::EndElement:
            // The end tag of the root itself empties the stack and ends the loop. The caller
            // therefore does not see that end tag and must not put the element on its own path.
            stack.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Appended, not assigned: the reader may deliver one element's text in several pieces,
            // for instance around a comment or a child element.
            stack.back()->text += xml.text();
            break;
        case QXmlStreamReader::EntityReference:
        case QXmlStreamReader::DTD:
            fail(NO_ENTITIES);
        default:
            break;
        }
    }
    // Also reached when the XML breaks off or is malformed, with a tree that is cut short. The
    // caller has to ask hasError() before using it.
    return root;
}

enum class Side { Credit, Debit };

// The start of error messages, such as "Buchung 3 (Zeile 120)", so that the user can find the
// entry in the file.
QString place(qint64 entry, qint64 line) { return QStringLiteral("Buchung %1 (Zeile %2)").arg(entry).arg(line); }

// Any value but the two codes is an error, not a default, because a wrong guess would turn the
// sign of the booking. Missing and unknown values get separate messages, and the quoted value is
// cut to 40 characters.
Side side_of(const QString& indicator, const QString& where) {
    if (indicator == QLatin1String("CRDT")) return Side::Credit;
    if (indicator == QLatin1String("DBIT")) return Side::Debit;
    if (indicator.isEmpty()) fail(QStringLiteral("%1: Das Soll/Haben-Kennzeichen (CdtDbtInd) fehlt.").arg(where));
    fail(QStringLiteral("%1: Unbekanntes Soll/Haben-Kennzeichen „%2“.").arg(where, indicator.left(40)));
}

// The date of a BookgDt or ValDt element, given as Dt or DtTm; empty when absent.
QString date_of(const Node* node, const QString& where) {
    if (!node) return QString();
    // Dt wins over DtTm. For "2026-04-02T23:30:00+02:00" the first ten characters are kept, giving
    // "2026-04-02" without any conversion to UTC or local time.
    QString value = node->text_at("Dt");
    if (value.isEmpty()) {
        const QString stamp = node->text_at("DtTm");
        if (stamp.isEmpty()) return QString();
        // The calendar day as the bank wrote it, whatever the time zone.
        if (stamp.size() < 11 || stamp[10] != QLatin1Char('T')) {
            fail(QStringLiteral("%1: Ungültiges Datum „%2“.").arg(where, stamp.left(40)));
        }
        value = stamp.left(10);
    }
    // Qt reads a sign before the year ("-2026-04-02"); an ISO date of a statement has none.
    const QDate date = value.size() == 10 && value.front().isDigit()
                           ? QDate::fromString(value, QStringLiteral("yyyy-MM-dd"))
                           : QDate();
    if (!date.isValid()) fail(QStringLiteral("%1: Ungültiges Datum „%2“.").arg(where, value.left(40)));
    return value;
}

// The amount in units of 1/100000, for checking that a batch adds up.
qint64 amount_units(const QString& amount_text) {
    // The sign is taken off first and put back at the end, so that the fraction counts in the same
    // direction as the whole part. "-12.5" gives whole 12 and fraction "50000", 12 * 100000 +
    // 50000 = 1250000, and so -1250000. Integers make the later comparison of sums exact.
    const bool negative = amount_text.startsWith(QLatin1Char('-'));
    const QString t = negative ? amount_text.mid(1) : amount_text;
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? t : t.left(point);
    QString fraction = point < 0 ? QString() : t.mid(point + 1);
    while (fraction.size() < 5) fraction.append(QLatin1Char('0'));
    const qint64 units = whole.toLongLong() * 100000 + fraction.toLongLong();
    return negative ? -units : units;
}

// The sign comes from `negative`, which callers set for a debit. Fails on a null element as well
// as on an empty or unreadable text, so after a successful call the caller may dereference
// `amount`.
QString amount_text(const Node* amount, bool negative, const QString& where) {
    if (!amount || text::trim(amount->text).isEmpty()) fail(QStringLiteral("%1: Der Betrag fehlt.").arg(where));
    const std::optional<QString> signed_text = signed_amount_text(amount->text, QLatin1Char('.'), negative);
    if (!signed_text) {
        fail(QStringLiteral("%1: Ungültiger Betrag „%2“.").arg(where, text::trim(amount->text).left(40)));
    }
    return *signed_text;
}

QString transaction_code_text(const Node* code) {
    if (!code) return QString();
    // The bank's proprietary code has priority. Without one, the parts of the ISO code that are
    // present are joined, as in "PMNT/RCDT/ESCT"; absent parts leave no empty slot between
    // slashes.
    const QString proprietary = code->text_at("Prtry/Cd");
    if (!proprietary.isEmpty()) return proprietary;
    QStringList parts;
    for (const char* path : {"Domn/Cd", "Domn/Fmly/Cd", "Domn/Fmly/SubFmlyCd"}) {
        const QString part = code->text_at(path);
        if (!part.isEmpty()) parts.append(part);
    }
    return parts.join(QLatin1Char('/'));
}

// The party's name: directly, or inside Pty (newer versions).
QString party_name_of(const Node* party) {
    if (!party) return QString();
    QString name = party->text_at("Nm");
    if (name.isEmpty()) name = party->text_at("Pty/Nm");
    return name;
}

struct Counterparty {
    QString name, iban, bic, purpose;
};

// The other side of a transaction: the creditor of a debit, the debtor of a credit.
Counterparty counterparty_of(const Node& tx, Side side) {
    // Decides every role below: money in comes from the debtor, money out goes to the creditor.
    // Name, account and bank must be picked by the same role, or the name of one side would end up
    // with the IBAN of the other.
    const bool credit = side == Side::Credit;
    Counterparty c;
    const Node* parties = tx.child(QLatin1String("RltdPties"));
    if (parties) {
        c.name = party_name_of(parties->child(credit ? QLatin1String("Dbtr") : QLatin1String("Cdtr")));
        // The ultimate party is only a stand-by for a missing direct name; the account below is
        // still the direct party's.
        if (c.name.isEmpty()) {
            c.name = party_name_of(parties->child(credit ? QLatin1String("UltmtDbtr") : QLatin1String("UltmtCdtr")));
        }
        if (const Node* account = parties->child(credit ? QLatin1String("DbtrAcct") : QLatin1String("CdtrAcct"))) {
            c.iban = account->text_at("Id/IBAN");
            // Accounts without an IBAN are identified by another number, which then goes into the
            // same field.
            if (c.iban.isEmpty()) c.iban = account->text_at("Id/Othr/Id");
        }
    }
    if (const Node* agents = tx.child(QLatin1String("RltdAgts"))) {
        if (const Node* agent = agents->child(credit ? QLatin1String("DbtrAgt") : QLatin1String("CdtrAgt"))) {
            // The element is called BIC in older message versions and BICFI in newer ones.
            c.bic = agent->text_at("FinInstnId/BIC");
            if (c.bic.isEmpty()) c.bic = agent->text_at("FinInstnId/BICFI");
        }
    }
    QStringList lines;
    QStringList references;
    for (const Node* remittance : tx.all(QLatin1String("RmtInf"))) {
        for (const Node* line : remittance->all(QLatin1String("Ustrd"))) lines.append(text::trim(line->text));
        for (const Node* structured : remittance->all(QLatin1String("Strd"))) {
            const QString ref = structured->text_at("CdtrRefInf/Ref");
            if (!ref.isEmpty()) references.append(ref);
        }
    }
    // Free text comes first. The structured creditor references are used only if it yields
    // nothing, and are then joined by blanks.
    c.purpose = sepa_purpose(join_pieces(lines, 140));
    if (c.purpose.isEmpty()) c.purpose = references.join(QLatin1Char(' '));
    return c;
}

// A transaction states its amount directly or, failing that, under AmtDtls. Null means it gives
// neither, which makes split_batch give up.
const Node* transaction_amount(const Node& tx) {
    if (const Node* amount = tx.child(QLatin1String("Amt"))) return amount;
    return tx.at("AmtDtls/TxAmt/Amt");
}

// Meant for one file per object: the entry counter, the account currency and the content carry on
// from element to element, and nothing resets them for a second read().
class CamtReader {
public:
    StatementContent content;

    void read(const QByteArray& bytes) {
        // Checked before parsing, so that a wrongly declared file gets the advice in NOT_UTF8. A
        // file that declares another encoding is left to the XML reader.
        if (says_utf8(bytes) && !is_utf8(bytes)) fail(NOT_UTF8);
        QXmlStreamReader xml(bytes);
        // Lets name() return the local name, so files that write their elements with a namespace
        // prefix match the same comparisons.
        xml.setNamespaceProcessing(true);
        // No DTD is let through, so nothing can be declared; the bound is for good measure.
        xml.setEntityExpansionLimit(64);
        QStringList path;
        bool root_seen = false;
        while (!xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::DTD:
                fail(
                    QStringLiteral("Die Datei enthält eine Dokumenttypdefinition (DTD); solche Dateien werden "
                                   "aus Sicherheitsgründen nicht gelesen."));
            case QXmlStreamReader::EntityReference:
                fail(NO_ENTITIES);
            case QXmlStreamReader::StartElement: {
                if (!root_seen) {
                    // Must run on the very first element: it sets the group and statement names
                    // that the path tests below compare with.
                    check_root(xml);
                    root_seen = true;
                }
                if (path.size() >= MAX_DEPTH) fail(TOO_DEEP);
                const QString name = xml.name().toString();
                // Document / BkToCstmrStmt / Stmt / (Acct | Ntry)
                if (path.size() == 1 && name == statement_group_) in_group_ = true;
                // Tests the full path and not just the name, because elements such as Acct may
                // also occur elsewhere in a message.
                const bool in_statement =
                    path.size() == 3 && path[1] == statement_group_ && path[2] == statement_element_;
                if (in_statement &&
                    (name == QLatin1String("Acct") || name == QLatin1String("Ntry") || name == QLatin1String("Bal"))) {
                    // Taken before read_tree moves the reader on, so that messages point to the
                    // start of the element and not to its end.
                    const qint64 line = xml.lineNumber();
                    const Node tree = read_tree(xml, int(path.size()));
                    if (xml.hasError()) break;  // reported below, not taken for a short element
                    if (name == QLatin1String("Acct"))
                        read_account(tree);
                    else if (name == QLatin1String("Bal"))
                        read_balance(tree, line);
                    else
                        read_entry(tree, line);
                    // Leaves without appending to `path`, since read_tree has already consumed the
                    // matching end tag. Appending here would shift all later path tests by one
                    // level.
                    break;
                }
                path.append(name);
                break;
            }
            case QXmlStreamReader::EndElement:
                // A path of length three at an end tag means the statement itself is closing, as
                // its children would make the path longer. The test has to come before
                // removeLast().
                if (path.size() == 3 && path[1] == statement_group_ && path[2] == statement_element_) {
                    finish_statement_balances();
                }
                if (!path.isEmpty()) path.removeLast();
                break;
            default:
                break;
            }
        }
        // An XML error also ends the loop above, so it is told apart here: a break-off after the
        // root suggests an incomplete download, an error before any element means the file is no
        // camt at all, and the rest is reported by position.
        if (xml.hasError()) {
            if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && root_seen) {
                fail(QStringLiteral("Die Datei endet vorzeitig in Zeile %1; sie ist vermutlich unvollständig.")
                         .arg(xml.lineNumber()));
            }
            if (!root_seen) fail(NOT_CAMT);
            fail(QStringLiteral("Die XML-Struktur ist in Zeile %1, Spalte %2 fehlerhaft.")
                     .arg(xml.lineNumber())
                     .arg(xml.columnNumber()));
        }
        if (!root_seen) fail(NOT_CAMT);
        // The namespace fitted but the expected group did not appear. A group without entries
        // passes and gives a content without bookings.
        if (!in_group_) fail(NOT_CAMT);
    }

private:
    inline static const QString NOT_UTF8 = QStringLiteral(
        "Die Datei gibt als Zeichenkodierung UTF-8 an, ist aber anders kodiert (vermutlich ISO-8859-1 oder "
        "Windows-1252). Bitte laden Sie den Auszug erneut von Ihrer Bank herunter.");

    // XML in UTF-8 by its declaration, or by having none (XML's default).
    static bool says_utf8(const QByteArray& bytes) {
        // The declaration is at the very start, so a short head is enough. A file opening directly
        // with "<Document" counts as UTF-8, one declaring encoding="ISO-8859-1" does not, and a
        // UTF-16 file does not begin with the byte '<' after its byte order mark and is not
        // checked either.
        QByteArray head = bytes.left(200);
        if (head.startsWith("\xEF\xBB\xBF")) head.remove(0, 3);
        head = head.trimmed();
        if (!head.startsWith('<')) return false;  // no XML at all: the reader says so
        if (!head.startsWith("<?xml")) return true;
        const qsizetype end = head.indexOf("?>");
        const QByteArray declaration = head.left(end < 0 ? head.size() : end).toLower();
        const qsizetype at = declaration.indexOf("encoding");
        if (at < 0) return true;
        const QByteArray rest = declaration.mid(at + 8).trimmed();
        return rest.contains("utf-8") || rest.contains("utf8");
    }

    // Decoded in pieces, so that the check holds no copy of the whole text.
    static bool is_utf8(const QByteArray& bytes) {
        // One decoder for all pieces: it keeps its state between calls, so a character whose bytes
        // lie across a piece boundary is not taken for an error.
        QStringDecoder decoder(QStringDecoder::Utf8);
        constexpr qsizetype PIECE = 1 << 20;
        for (qsizetype at = 0; at < bytes.size(); at += PIECE) {
            const QString piece =
                decoder.decode(QByteArrayView(bytes.constData() + at, std::min(PIECE, bytes.size() - at)));
            if (decoder.hasError()) return false;
        }
        return true;
    }

    inline static const QString NOT_CAMT =
        QStringLiteral("Die Datei ist kein Kontoauszug im camt-Format (camt.052 oder camt.053).");
    QString statement_group_;
    QString statement_element_;
    bool in_group_ = false;
    // Counts all entries of the file, pending ones included and across statements. It numbers the
    // entries in messages and bounds the skipped ones.
    qint64 entries_ = 0;
    // The fallback for amounts without a Ccy attribute. Each Acct overwrites it, with an empty
    // text if it names no currency.
    QString account_currency_;

    void check_root(const QXmlStreamReader& xml) {
        const QString ns = xml.namespaceUri().toString();
        if (xml.name() != QLatin1String("Document") || !ns.startsWith(NAMESPACE_PREFIX)) fail(NOT_CAMT);
        // What follows the prefix, such as "camt.053.001.08", is compared only up to the dot after
        // the message number, so the version does not matter.
        const QString message = ns.mid(NAMESPACE_PREFIX.size());
        if (message.startsWith(QLatin1String("camt.053."))) {
            content.format_name = QStringLiteral("camt.053");
            statement_group_ = QStringLiteral("BkToCstmrStmt");
            statement_element_ = QStringLiteral("Stmt");
        } else if (message.startsWith(QLatin1String("camt.052."))) {
            content.format_name = QStringLiteral("camt.052");
            statement_group_ = QStringLiteral("BkToCstmrAcctRpt");
            statement_element_ = QStringLiteral("Rpt");
        } else {
            fail(NOT_CAMT);
        }
    }

    // One statement's balances, kept until its end: PRCD counts only without OPBD.
    std::optional<StatedBalance> opening_;
    // Holds the PRCD balance until the statement ends, because an OPBD that would replace it may
    // still follow.
    std::optional<StatedBalance> previous_closing_;
    std::optional<StatedBalance> closing_;

    // Intraday reports (camt.052) carry no end-of-day balances: theirs are not taken.
    void read_balance(const Node& balance, qint64 line) {
        if (content.format_name != QLatin1String("camt.053")) return;
        const QString type = balance.text_at("Tp/CdOrPrtry/Cd");
        if (type != QLatin1String("OPBD") && type != QLatin1String("PRCD") && type != QLatin1String("CLBD")) return;
        // A balance that cannot be read is no error: it is just not checked.
        try {
            const QString where = QStringLiteral("Saldo (Zeile %1)").arg(line);
            const QString date = date_of(balance.child(QLatin1String("Dt")), where);
            if (date.isEmpty()) return;
            const Node* amount = balance.child(QLatin1String("Amt"));
            // Everything that can throw comes before the assignments to the three members, so a
            // balance that fails leaves what was stored earlier untouched.
            const Side side = side_of(balance.text_at("CdtDbtInd"), where);
            StatedBalance b;
            b.date = date;
            b.cents = formatting::to_cents(amount_text(amount, side == Side::Debit, where).toDouble());
            // amount_text has thrown by now if Amt was missing, so `amount` is not null here.
            b.currency = amount->currency.isEmpty() ? account_currency_ : amount->currency;
            if (type == QLatin1String("OPBD")) {
                b.kind = QStringLiteral("eroeffnung");
                b.at_day_start = true;  // the balance before the first booking of its day
                opening_ = b;
            } else if (type == QLatin1String("PRCD")) {
                b.kind = QStringLiteral("eroeffnung");  // the closing of the day before, at that day's end
                previous_closing_ = b;
            } else {
                b.kind = QStringLiteral("schluss");
                closing_ = b;
            }
        } catch (const StatementFormatError&) {
        }
    }

    void finish_statement_balances() {
        if (opening_)
            content.balances.push_back(*opening_);
        else if (previous_closing_)
            content.balances.push_back(*previous_closing_);
        if (closing_) content.balances.push_back(*closing_);
        // Without the resets, a following statement that states no balances of its own would
        // report these again.
        opening_.reset();
        previous_closing_.reset();
        closing_.reset();
    }

    void read_account(const Node& account) {
        QString id = account.text_at("Id/IBAN").remove(QLatin1Char(' ')).toUpper();
        if (id.isEmpty()) id = account.text_at("Id/Othr/Id");
        // A file may hold several statements of one account; the account is listed once, in order
        // of first appearance. IBANs are compared without blanks and in capitals, so "de12 3456"
        // and "DE123456" are the same.
        if (!id.isEmpty() && !content.accounts.contains(id)) content.accounts.append(id);
        account_currency_ = account.text_at("Ccy");
    }

    void add(StatementBooking booking) {
        // Tested before the push, so exactly max_statement_bookings() bookings are allowed. As the
        // parts of a batch pass through here too, the limit is on bookings and not on Ntry
        // elements.
        if (qint64(content.bookings.size()) >= max_statement_bookings()) {
            fail(QStringLiteral("Die Datei enthält mehr als %1 Buchungen.").arg(max_statement_bookings()));
        }
        content.bookings.push_back(std::move(booking));
    }

    void read_entry(const Node& entry, qint64 line) {
        ++entries_;
        const QString where = place(entries_, line);
        QString status = entry.text_at("Sts/Cd");
        // Newer versions wrap the code in Cd, older ones put it directly into Sts.
        if (status.isEmpty()) status = entry.text_at("Sts");
        if (status == QLatin1String("PDNG") || status == QLatin1String("INFO") || status == QLatin1String("FUTR")) {
            // Skipped entries do not reach add(), so their number has to be bounded here.
            if (entries_ > max_statement_bookings()) {
                fail(QStringLiteral("Die Datei enthält mehr als %1 Buchungen.").arg(max_statement_bookings()));
            }
            ++content.pending_skipped;
            return;
        }
        if (status.isEmpty()) fail(QStringLiteral("%1: Der Buchungsstatus (Sts) fehlt.").arg(where));
        if (status != QLatin1String("BOOK")) {
            fail(QStringLiteral("%1: Unbekannter Buchungsstatus „%2“.").arg(where, status.left(40)));
        }

        // CdtDbtInd is the direction of the entry itself. A reversal (RvslInd)
        // says only that it undoes an earlier entry: a reversed debit comes as CRDT.
        const Side side = side_of(entry.text_at("CdtDbtInd"), where);
        const QString reversal = entry.text_at("RvslInd").toLower();
        const bool reversed = reversal == QLatin1String("true") || reversal == QLatin1String("1");
        // The parties of a reversal keep their roles of the entry it undoes.
        const Side party_side = reversed ? (side == Side::Debit ? Side::Credit : Side::Debit) : side;
        const Node* amount = entry.child(QLatin1String("Amt"));
        const QString total = amount_text(amount, side == Side::Debit, where);

        StatementBooking base;
        base.booking_date = date_of(entry.child(QLatin1String("BookgDt")), where);
        base.value_date = date_of(entry.child(QLatin1String("ValDt")), where);
        // One of the two dates is enough. The other stays empty in the booking.
        if (base.booking_date.isEmpty() && base.value_date.isEmpty()) {
            fail(QStringLiteral("%1: Buchungsdatum und Valutadatum fehlen.").arg(where));
        }
        base.currency = amount->currency.isEmpty() ? account_currency_ : amount->currency;
        const QString entry_text = entry.text_at("AddtlNtryInf");
        const QString entry_code = transaction_code_text(entry.child(QLatin1String("BkTxCd")));
        // The entry's own text wins, then the code of the transaction, then the code of the entry.
        // A null `tx` skips the middle step.
        auto booking_text_for = [&](const Node* tx) {
            if (!entry_text.isEmpty()) return entry_text;
            const QString code = tx ? transaction_code_text(tx->child(QLatin1String("BkTxCd"))) : QString();
            return code.isEmpty() ? entry_code : code;
        };

        std::vector<const Node*> transactions;
        for (const Node* details : entry.all(QLatin1String("NtryDtls"))) {
            for (const Node* tx : details->all(QLatin1String("TxDtls"))) transactions.push_back(tx);
        }

        // Splitting is tried from two transactions on. When it succeeds, the bookings are already
        // added, and going on would book the total a second time.
        if (transactions.size() >= 2 && split_batch(entry, transactions, side, base, where, booking_text_for)) {
            return;
        }
        StatementBooking booking = base;
        booking.amount = total;
        booking.booking_text = booking_text_for(transactions.size() == 1 ? transactions.front() : nullptr);
        if (transactions.size() == 1) {
            Counterparty c = counterparty_of(*transactions.front(), party_side);
            // Some reversals may carry a name only in the role of the entry's own direction. The
            // whole counterparty is then taken from that role, so that name and IBAN stay
            // together.
            if (c.name.isEmpty() && reversed) c = counterparty_of(*transactions.front(), side);
            booking.party_name = c.name;
            booking.party_iban = c.iban;
            booking.party_bic = c.bic;
            booking.purpose = c.purpose;
        } else {
            // A batch without amounts of its own: one booking, no single counterparty.
            QStringList purposes;
            // An entry without any TxDtls comes here as well: the loop does nothing and the
            // purpose stays empty.
            for (const Node* tx : transactions) {
                const QString p = counterparty_of(*tx, party_side).purpose;
                if (!p.isEmpty()) purposes.append(p);
            }
            booking.purpose = purposes.join(QLatin1Char(' '));
        }
        add(std::move(booking));
    }

    // One booking per transaction when each gives its amount and they add up
    // to the entry's; false leaves the entry as one booking.
    template <typename TextFor>
    bool split_batch(const Node& entry, const std::vector<const Node*>& transactions, Side side,
                     const StatementBooking& base, const QString& where, const TextFor& booking_text_for) {
        // Collected apart from `content`, so that giving up halfway leaves no bookings behind and
        // the caller can still book the entry as a whole.
        std::vector<StatementBooking> parts;
        qint64 sum = 0;
        for (size_t i = 0; i < transactions.size(); ++i) {
            const Node& tx = *transactions[i];
            const Node* amount = transaction_amount(tx);
            if (!amount) return false;
            const QString tx_where = QStringLiteral("%1, Einzelumsatz %2").arg(where).arg(i + 1);
            const QString indicator = tx.text_at("CdtDbtInd");
            // A transaction without its own direction takes the entry's. Directions may be mixed:
            // in a debit of 100.00, a debit of 120.00 and a credit of 20.00 count as -120.00 and
            // 20.00 and add up to -100.00.
            const Side tx_side = indicator.isEmpty() ? side : side_of(indicator, tx_where);
            StatementBooking booking = base;
            booking.amount = amount_text(amount, tx_side == Side::Debit, tx_where);
            if (!amount->currency.isEmpty()) booking.currency = amount->currency;
            // Amounts in different currencies cannot be added up against the entry's total.
            if (booking.currency != base.currency) return false;
            // Thirteen-digit parts can pass the 64-bit range together: such a batch does not add up.
            if (qAddOverflow(sum, amount_units(booking.amount), &sum)) return false;
            booking.booking_text = booking_text_for(&tx);
            const Counterparty c = counterparty_of(tx, tx_side);
            booking.party_name = c.name;
            booking.party_iban = c.iban;
            booking.party_bic = c.bic;
            booking.purpose = c.purpose;
            parts.push_back(std::move(booking));
        }
        // Both sides are signed whole units: parts of -60.00 and -40.00 give -6000000 - 4000000 =
        // -10000000, equal to an entry of -100.00. A single unit of difference keeps the batch
        // together.
        if (sum != amount_units(amount_text(entry.child(QLatin1String("Amt")), side == Side::Debit, where))) {
            return false;
        }
        for (StatementBooking& booking : parts) add(std::move(booking));
        return true;
    }
};

}  // namespace

StatementContent read_camt(const QByteArray& xml) {
    CamtReader reader;
    reader.read(xml);
    // The explicit move is needed because `content` is a member of a local object and would
    // otherwise be copied. If read() throws, the partly filled content is discarded with the
    // reader.
    return std::move(reader.content);
}

}  // namespace import_service

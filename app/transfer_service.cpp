/*
 * Finds pairs of bookings that move money between two of the user's accounts, and stores, rejects
 * or dissolves such pairs. detect reads unpaired bookings, matches opposite amounts within a
 * window of days, weighs the evidence and returns proposals without storing them. confirm and
 * confirm_single insert a row in transfers and write its id into the transfer_id of the legs,
 * while reject stores a pair that detect then leaves out. Stored pairs and rejections name a leg
 * by account and duplicate_hash instead of booking id, which lets refresh_legs attach a pair again
 * after its bookings were replaced.
 */
#include "app/transfer_service.h"

#include "app/account_service.h"
#include "app/clock.h"
#include "app/config.h"
#include "app/import_service/stated_balances.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace transfer_service {

namespace {

const QString MAX_DAYS_KEY = QStringLiteral("transfer_max_days");

// Words of a purpose or booking text that say the money stays with the user.
const QStringList TRANSFER_WORDS = {QStringLiteral("umbuchung"),     QStringLiteral("übertrag"),
                                    QStringLiteral("uebertrag"),     QStringLiteral("eigenes konto"),
                                    QStringLiteral("kontoübertrag"), QStringLiteral("kontouebertrag")};
// Counts as evidence just where exactly one of the two accounts is of the kind "kasse".
const QStringList CASH_WORDS = {QStringLiteral("bargeld"), QStringLiteral("geldautomat"), QStringLiteral("auszahlung"),
                                QStringLiteral("einzahlung")};
// A settlement of a card or payment account names that account's kind.
const QHash<QString, QStringList> KIND_WORDS = {
    {QStringLiteral("kreditkarte"),
     {QStringLiteral("kreditkarte"), QStringLiteral("kartenabrechnung"), QStringLiteral("kreditkartenabrechnung")}},
    {QStringLiteral("paypal"), {QStringLiteral("paypal")}}};

// Matches parts of words too, so "bargeldauszahlung" contains "bargeld". The text must already be
// lower-cased, and an empty word list gives false.
bool says_any(const QString& lower_text, const QStringList& words) {
    return std::any_of(words.begin(), words.end(), [&](const QString& w) { return lower_text.contains(w); });
}

QString now_text() { return appclock::now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

// What the pairing needs of a booking; texts are read for candidates only.
struct Booking {
    qint64 id = 0;
    qint64 account = 0;
    qint64 day = 0;  // Julian day
    // Signed: negative for money going out, positive for money coming in.
    qint64 cents = 0;
    QString currency;
    QString date;
};

struct Account {
    QString name;
    QString iban;  // compact
    // Compared with the keys of KIND_WORDS and with "kasse".
    QString kind;
};

struct Texts {
    QString party_iban;  // compact
    QString text;        // purpose and booking text, lower-cased
    // Together with the account it forms the key under which rejections and transfers store a leg.
    QString hash;
};

// A possible pair while detect weighs it. The pointers refer to elements of detect's bookings
// vector, so a candidate must not outlive that vector.
struct Candidate {
    const Booking* out;
    const Booking* in;
    // Distance between the two days, without a sign.
    int days = 0;
    int strength = 0;
    QStringList reasons;
    bool sure = false;
};

}  // namespace

// Limits the value on reading as well as on writing, so a stored -3 counts as 0. Text that is no
// integer gives the default.
int max_days() {
    bool ok = false;
    const int days = database::get_setting(MAX_DAYS_KEY, DEFAULT_MAX_DAYS).toString().toInt(&ok);
    return ok ? std::clamp(days, 0, MAX_MAX_DAYS) : DEFAULT_MAX_DAYS;
}

void set_max_days(int days) { database::set_setting(MAX_DAYS_KEY, QString::number(std::clamp(days, 0, MAX_MAX_DAYS))); }

QString Proposal::reasons_text() const {
    static const QHash<QString, QString> labels = {{QStringLiteral("iban_beide"), QStringLiteral("IBAN beider Konten")},
                                                   {QStringLiteral("iban_einseitig"), QStringLiteral("IBAN einseitig")},
                                                   {QStringLiteral("zweck"), QStringLiteral("Verwendungszweck")},
                                                   {QStringLiteral("bargeld"), QStringLiteral("Bargeld")},
                                                   {QStringLiteral("gleicher_tag"), QStringLiteral("gleicher Tag")}};
    QStringList out;
    // A reason without a label is shown under its own code instead of being dropped.
    for (const QString& r : reasons) out << labels.value(r, r);
    return out.join(QStringLiteral(", "));
}

std::vector<Proposal> detect(std::optional<int> days_given) {
    // The setting is the fallback; a window given by the caller is held to the same limits.
    const int window = std::clamp(days_given.value_or(max_days()), 0, MAX_MAX_DAYS);
    // Reads only: no write lock.
    database::Connection conn(config::get_db_path(), false);
    QHash<qint64, Account> accounts;
    for (const database::Row& row : conn.fetch_all(QStringLiteral("SELECT id, name, iban, kind FROM accounts"))) {
        accounts.insert(
            row.at(0).toLongLong(),
            {row.at(1).toString(), account_service::compact_iban(row.at(2).toString()), row.at(3).toString()});
    }
    // Unpaired, unsplit bookings of an account in a known currency; amounts in cents.
    std::vector<Booking> bookings;
    {
        // The Julian day of a plain date ends in .5, and the cast cuts that off for each date
        // alike, so differences stay whole days. Split bookings and those with amount 0 are left
        // out here.
        database::Statement st = conn.prepare(QStringLiteral(
            "SELECT t.id, t.account_id, CAST(julianday(COALESCE(t.booking_date, t.value_date)) AS INTEGER), "
            "CAST(ROUND(t.amount * 100) AS INTEGER), UPPER(TRIM(t.currency)), COALESCE(t.booking_date, t.value_date) "
            "FROM transactions t WHERE t.transfer_id IS NULL AND t.account_id IS NOT NULL AND t.amount != 0 "
            "AND COALESCE(t.booking_date, t.value_date) IS NOT NULL AND TRIM(COALESCE(t.currency, '')) != '' "
            "AND NOT EXISTS (SELECT 1 FROM transaction_splits s WHERE s.transaction_id = t.id)"));
        while (st.step()) {
            bookings.push_back({st.column(0).toLongLong(), st.column(1).toLongLong(), st.column(2).toLongLong(),
                                st.column(3).toLongLong(), st.column(4).toString(), st.column(5).toString()});
        }
    }
    // Outgoing and incoming bookings by amount and currency.
    QHash<QPair<qint64, QString>, std::pair<std::vector<const Booking*>, std::vector<const Booking*>>> groups;
    // The groups hold pointers into bookings, so that vector must not grow from here on. A booking
    // of -5000 cents and one of 5000 cents in EUR share the key {5000, EUR} and land on opposite
    // sides of the group.
    for (const Booking& b : bookings) {
        auto& group = groups[{std::llabs(b.cents), b.currency}];
        (b.cents < 0 ? group.first : group.second).push_back(&b);
    }
    std::vector<std::pair<const Booking*, const Booking*>> near;
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        auto& [outs, ins] = it.value();
        if (outs.empty() || ins.empty()) continue;
        auto by_day = [](const Booking* a, const Booking* b) { return a->day < b->day; };
        // lower_bound below needs the incoming side in order of day.
        std::sort(ins.begin(), ins.end(), by_day);
        for (const Booking* o : outs) {
            // With a window of 3 and an outgoing day of 100, this starts at the first incoming
            // booking of day 97 or later, and the loop ends after day 103. The other leg may
            // therefore be booked earlier as well as later.
            auto first = std::lower_bound(ins.begin(), ins.end(), o->day - window,
                                          [](const Booking* b, qint64 day) { return b->day < day; });
            for (auto i = first; i != ins.end() && (*i)->day <= o->day + window; ++i) {
                // Opposite amounts within one account, such as a charge and its refund, are no
                // transfer.
                if ((*i)->account != o->account) near.emplace_back(o, *i);
            }
        }
    }
    if (near.empty()) return {};

    // The texts and hashes of the candidates only.
    QHash<qint64, Texts> texts;
    {
        database::Statement st = conn.prepare(QStringLiteral(
            "SELECT party_iban, LOWER(COALESCE(purpose, '') || ' ' || COALESCE(booking_text, '')), duplicate_hash "
            "FROM transactions WHERE id = ?"));
        auto load = [&](const Booking* b) {
            // A booking can occur in several pairs; its texts are read once.
            if (texts.contains(b->id)) return;
            st.bind({b->id});
            if (st.step()) {
                // SQLite's own LOWER changes ASCII letters only, so toLower is needed for
                // "Übertrag" to match "übertrag".
                texts.insert(b->id, {account_service::compact_iban(st.column(0).toString()),
                                     st.column(1).toString().toLower(), st.column(2).toString()});
            }
            // Makes the statement ready for the next booking's id.
            st.reset();
        };
        for (const auto& [o, i] : near) {
            load(o);
            load(i);
        }
    }
    // The key is out account, out hash, in account and in hash, joined by colons. The lookup
    // further down builds the same text, so both must change together.
    QSet<QString> rejected;
    for (const database::Row& row :
         conn.fetch_all(QStringLiteral("SELECT out_account || ':' || out_hash || ':' || in_account || ':' || in_hash "
                                       "FROM transfer_rejections"))) {
        rejected.insert(row.at(0).toString());
    }

    std::vector<Candidate> candidates;
    for (const auto& [o, i] : near) {
        const Texts& to = texts[o->id];
        const Texts& ti = texts[i->id];
        const Account& ao = accounts[o->account];
        const Account& ai = accounts[i->account];
        // A payment to someone else: the leg names an account that is not the other one.
        if ((!to.party_iban.isEmpty() && !ai.iban.isEmpty() && to.party_iban != ai.iban) ||
            (!ti.party_iban.isEmpty() && !ao.iban.isEmpty() && ti.party_iban != ao.iban)) {
            continue;
        }
        // Direction is part of the key: the same two accounts and hashes with the roles swapped
        // are a different entry.
        if (rejected.contains(
                QStringLiteral("%1:%2:%3:%4").arg(o->account).arg(to.hash).arg(i->account).arg(ti.hash))) {
            continue;
        }
        Candidate c{o, i, int(std::llabs(i->day - o->day)), 0, {}, false};
        // Where both IBANs are known they agree by now, since a contradiction was skipped above.
        // These flags therefore tell a confirmed IBAN from a missing one.
        const bool iban_out = !to.party_iban.isEmpty() && to.party_iban == ai.iban;
        const bool iban_in = !ti.party_iban.isEmpty() && ti.party_iban == ao.iban;
        bool evidence = false;
        if (iban_out && iban_in) {
            c.reasons << QStringLiteral("iban_beide");
            c.strength += 100;
            evidence = true;
        } else if (iban_out || iban_in) {
            c.reasons << QStringLiteral("iban_einseitig");
            c.strength += 60;
            evidence = true;
        }
        // The kind words are checked crosswise: the text of one leg has to name the kind of the
        // other leg's account, as when a current account's booking says "kartenabrechnung" and the
        // money arrives on an account of kind "kreditkarte". A kind without an entry gives an
        // empty list and no match.
        const bool words = says_any(to.text, TRANSFER_WORDS) || says_any(ti.text, TRANSFER_WORDS) ||
                           says_any(to.text, KIND_WORDS.value(ai.kind)) || says_any(ti.text, KIND_WORDS.value(ao.kind));
        if (words) {
            c.reasons << QStringLiteral("zweck");
            c.strength += 30;
            evidence = true;
        }
        const bool out_cash = ao.kind == QLatin1String("kasse");
        const bool in_cash = ai.kind == QLatin1String("kasse");
        // The words are looked for on the side that is not the cash account. For a withdrawal from
        // a bank account into a "kasse" account, in_cash is true and the outgoing text is
        // searched.
        if (out_cash != in_cash && says_any(out_cash ? ti.text : to.text, CASH_WORDS)) {
            c.reasons << QStringLiteral("bargeld");
            c.strength += 30;
            evidence = true;
        }
        // Amount and date alone are never enough.
        if (!evidence) continue;
        // Closeness only raises the rank of a pair that already has evidence. One matching IBAN, a
        // transfer word and one day apart give 60 + 30 + 5 = 95; a transfer word alone on the same
        // day gives 30 + 10 = 40.
        if (c.days == 0) {
            c.reasons << QStringLiteral("gleicher_tag");
            c.strength += 10;
        } else if (c.days <= 2) {
            c.strength += 5;
        }
        // Cash words and closeness raise the strength but never make a pair sure; that takes both
        // IBANs, or one IBAN and a matching word.
        c.sure = (iban_out && iban_in) || ((iban_out || iban_in) && words);
        candidates.push_back(std::move(c));
    }
    // The loop below relies on this order: candidates of equal strength stand next to each other,
    // and stronger ones claim their bookings first. Among equals the earlier outgoing day leads,
    // and the stable sort keeps the rest as they were.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.strength != b.strength) return a.strength > b.strength;
        return a.out->day < b.out->day;
    });

    // The strongest first; a leg with two equally strong candidates decides nothing.
    QSet<qint64> used;
    std::vector<Proposal> proposals;
    auto leg_of = [&](const Booking* b) {
        return Leg{b->id, b->account, accounts.value(b->account).name, b->date, b->cents};
    };
    for (size_t k = 0; k < candidates.size(); ++k) {
        const Candidate& c = candidates[k];
        if (used.contains(c.out->id) || used.contains(c.in->id)) continue;
        // Collects the unused candidates of the same strength that share a leg with c. Comparing
        // pointers is enough, as a booking has one address in bookings. If one outgoing booking
        // fits two incoming ones at strength 40 each, both pairs are proposed as "mehrdeutig".
        std::vector<const Candidate*> tied{&c};
        for (size_t j = k + 1; j < candidates.size() && candidates[j].strength == c.strength; ++j) {
            const Candidate& other = candidates[j];
            if (used.contains(other.out->id) || used.contains(other.in->id)) continue;
            if (other.out == c.out || other.in == c.in) tied.push_back(&other);
        }
        for (const Candidate* t : tied) {
            Proposal p;
            p.out = leg_of(t->out);
            p.in = leg_of(t->in);
            p.cents = std::llabs(t->out->cents);
            p.days = t->days;
            p.reasons = t->reasons;
            p.strength = t->strength;
            // A tie outweighs the evidence: even a pair marked sure is "mehrdeutig" when another
            // one ties with it.
            p.certainty = tied.size() > 1 ? QStringLiteral("mehrdeutig")
                          : t->sure       ? QStringLiteral("sicher")
                                          : QStringLiteral("wahrscheinlich");
            proposals.push_back(std::move(p));
        }
        // All legs of the tied pairs are taken, so a weaker candidate with one of these bookings
        // is passed over. If A and B pair at 110, a pair of A and C at 40 is not proposed.
        for (const Candidate* t : tied) {
            used.insert(t->out->id);
            used.insert(t->in->id);
        }
    }
    return proposals;
}

namespace {

// What identifies a leg in the stored tables, with the amount and current pairing that the checks
// need.
struct LegKey {
    qint64 account = 0;
    QString hash;
    qint64 cents = 0;
    // Empty while the booking belongs to no transfer.
    std::optional<qint64> transfer;
};

// Reads a booking afresh and throws TransferError if it is gone, has no account or is split. An
// existing pairing is returned rather than refused, because reject accepts such a booking while
// confirm and confirm_single do not.
LegKey leg_key(database::Connection& conn, qint64 booking_id) {
    const auto row = conn.fetch_one(
        QStringLiteral("SELECT IFNULL(account_id, 0), duplicate_hash, CAST(ROUND(amount * 100) AS INTEGER), "
                       "transfer_id, (SELECT COUNT(*) FROM transaction_splits s WHERE s.transaction_id = t.id) "
                       "FROM transactions t WHERE id = ?"),
        {booking_id});
    if (!row) throw TransferError(QStringLiteral("Die Buchung ist nicht mehr vorhanden."));
    // The query turns a missing account into 0, so 0 stands for "no account" here.
    if (row->at(0).toLongLong() == 0) {
        throw TransferError(QStringLiteral("Eine Buchung ohne Konto kann keine Umbuchung sein."));
    }
    if (row->at(4).toLongLong() > 0) {
        throw TransferError(QStringLiteral("Eine aufgeteilte Buchung kann keine Umbuchung sein."));
    }
    LegKey key{row->at(0).toLongLong(), row->at(1).toString(), row->at(2).toLongLong(), std::nullopt};
    if (!row->at(3).isNull()) key.transfer = row->at(3).toLongLong();
    return key;
}

// Matches by hash and account, not by booking id, so each booking that shares both gets the
// transfer_id. refresh_legs finds the legs by the same two values.
void mark(database::Connection& conn, qint64 transfer_id, const LegKey& leg) {
    conn.execute(QStringLiteral("UPDATE transactions SET transfer_id = ? WHERE duplicate_hash = ? AND "
                                "IFNULL(account_id, 0) = ?"),
                 {transfer_id, leg.hash, leg.account});
}

const QString ALREADY_PAIRED = QStringLiteral("Die Buchung gehört bereits zu einer Umbuchung.");

}  // namespace

// Checks both bookings again, since they may have changed after they were proposed. All checks
// come before the first write, so a TransferError leaves nothing half stored.
void confirm(qint64 out_id, qint64 in_id) {
    database::Connection conn = database::get_connection();
    const LegKey out = leg_key(conn, out_id);
    const LegKey in = leg_key(conn, in_id);
    if (out.transfer || in.transfer) throw TransferError(ALREADY_PAIRED);
    if (out.account == in.account) {
        throw TransferError(QStringLiteral("Eine Umbuchung verbindet zwei verschiedene Konten."));
    }
    // The first id must be the outgoing booking: -1250 with 1250 passes, the same two ids swapped
    // do not. A zero amount fails on either side.
    if (out.cents >= 0 || in.cents <= 0 || -out.cents != in.cents) {
        throw TransferError(
            QStringLiteral("Eine Umbuchung verbindet eine Abbuchung und eine Gutschrift über denselben Betrag."));
    }
    // The row has to exist first, because its id is what mark writes into the legs.
    const qint64 id = conn.execute(QStringLiteral("INSERT INTO transfers (out_account, out_hash, in_account, in_hash, "
                                                  "confirmed_at) VALUES (?, ?, ?, ?, ?)"),
                                   {out.account, out.hash, in.account, in.hash, now_text()});
    mark(conn, id, out);
    mark(conn, id, in);
    conn.commit();
}

// Stores a transfer with one known leg, for money whose other side has no booking here. The
// columns of the other side stay NULL, and refresh_legs passes over them.
void confirm_single(qint64 booking_id) {
    database::Connection conn = database::get_connection();
    const LegKey leg = leg_key(conn, booking_id);
    if (leg.transfer) throw TransferError(ALREADY_PAIRED);
    // The sign chooses the side that is filled; an amount of 0 counts as incoming.
    const bool out = leg.cents < 0;
    const qint64 id =
        conn.execute(QStringLiteral("INSERT INTO transfers (out_account, out_hash, in_account, in_hash, confirmed_at) "
                                    "VALUES (?, ?, ?, ?, ?)"),
                     {out ? QVariant(leg.account) : QVariant(), out ? QVariant(leg.hash) : QVariant(),
                      out ? QVariant() : QVariant(leg.account), out ? QVariant() : QVariant(leg.hash), now_text()});
    mark(conn, id, leg);
    conn.commit();
}

// Remembers the pair by accounts and hashes, so detect leaves it out even when the bookings come
// back under new ids. Unlike confirm, it checks neither amounts nor accounts against each other.
void reject(qint64 out_id, qint64 in_id) {
    database::Connection conn = database::get_connection();
    const LegKey out = leg_key(conn, out_id);
    const LegKey in = leg_key(conn, in_id);
    // OR IGNORE lets a row that would break a uniqueness rule be skipped without an error.
    conn.execute(QStringLiteral("INSERT OR IGNORE INTO transfer_rejections (out_account, out_hash, in_account, "
                                "in_hash, rejected_at) VALUES (?, ?, ?, ?, ?)"),
                 {out.account, out.hash, in.account, in.hash, now_text()});
    conn.commit();
}

// Either leg will do, since the transfer_id leads to the whole pair. No rejection is stored, so
// detect may propose the same pair again.
bool dissolve(qint64 booking_id) {
    database::Connection conn = database::get_connection();
    const auto row = conn.fetch_one(QStringLiteral("SELECT transfer_id FROM transactions WHERE id = ?"), {booking_id});
    // Returns before any write when the booking is gone or unpaired.
    if (!row || row->at(0).isNull()) return false;
    const qint64 id = row->at(0).toLongLong();
    // Frees all bookings of the transfer, including further ones that share a leg's hash and
    // account.
    conn.execute(QStringLiteral("UPDATE transactions SET transfer_id = NULL WHERE transfer_id = ?"), {id});
    conn.execute(QStringLiteral("DELETE FROM transfers WHERE id = ?"), {id});
    conn.commit();
    return true;
}

// The legs are looked up through transfer_id, and the sign of the amount tells out from in. LIMIT
// 1 picks one booking where several carry the same transfer on one side.
std::vector<Pair> list_pairs() {
    std::vector<Pair> pairs;
    database::Connection conn(config::get_db_path(), false);
    const database::Rows rows = conn.fetch_all(QStringLiteral(
        "SELECT x.id, "
        "(SELECT t.id FROM transactions t WHERE t.transfer_id = x.id AND t.amount < 0 LIMIT 1), "
        "(SELECT t.id FROM transactions t WHERE t.transfer_id = x.id AND t.amount > 0 LIMIT 1), "
        "(SELECT CAST(ROUND(ABS(t.amount) * 100) AS INTEGER) FROM transactions t WHERE t.transfer_id = x.id LIMIT 1) "
        "FROM transfers x ORDER BY x.id"));
    for (const database::Row& row : rows) {
        Pair p;
        if (!row.at(1).isNull()) p.out_id = row.at(1).toLongLong();
        if (!row.at(2).isNull()) p.in_id = row.at(2).toLongLong();
        p.cents = row.at(3).toLongLong();
        // A transfer with one leg is listed with the other id unset; one without either leg is
        // left out.
        if (p.out_id || p.in_id) pairs.push_back(p);
    }
    return pairs;
}

// Brings transfers and transfer_id back in line after bookings were removed or replaced, and
// returns how many pairs ended. It works on the caller's connection and does not commit, so that
// is left to the caller.
int refresh_legs(database::Connection& conn) {
    // A pair whose leg is no longer stored ends.
    const int before = int(conn.fetch_one(QStringLiteral("SELECT COUNT(*) FROM transfers"))->at(0).toLongLong());
    // The IS NOT NULL tests protect a transfer from confirm_single: its empty side does not count
    // as a lost leg. If one of two known legs is gone, the whole pair ends.
    conn.execute(QStringLiteral(
        "DELETE FROM transfers WHERE (out_hash IS NOT NULL AND NOT EXISTS (SELECT 1 FROM transactions t "
        "WHERE t.duplicate_hash = transfers.out_hash AND IFNULL(t.account_id, 0) = transfers.out_account)) "
        "OR (in_hash IS NOT NULL AND NOT EXISTS (SELECT 1 FROM transactions t "
        "WHERE t.duplicate_hash = transfers.in_hash AND IFNULL(t.account_id, 0) = transfers.in_account))"));
    // Counted before legs are attached again, which adds or removes no transfers: 12 before and 10
    // after means 2 ended.
    const int after = int(conn.fetch_one(QStringLiteral("SELECT COUNT(*) FROM transfers"))->at(0).toLongLong());
    // Must follow the delete, which decides the transfers that remain. The surviving leg of an
    // ended pair becomes free for detect again.
    conn.execute(
        QStringLiteral("UPDATE transactions SET transfer_id = NULL WHERE transfer_id IS NOT NULL AND "
                       "transfer_id NOT IN (SELECT id FROM transfers)"));
    // Legs stored again (a replaced import's bookings) take their pair back.
    database::Statement legs = conn.prepare(
        QStringLiteral("UPDATE transactions SET transfer_id = ? WHERE duplicate_hash = ? AND IFNULL(account_id, 0) = ? "
                       "AND transfer_id IS NULL"));
    // Runs last, so just the surviving transfers hand out their id. The test for transfer_id IS
    // NULL keeps a booking that already has a pair from being moved to another.
    for (const database::Row& row :
         conn.fetch_all(QStringLiteral("SELECT id, out_hash, out_account, in_hash, in_account FROM transfers"))) {
        if (!row.at(1).isNull()) legs.run({row.at(0), row.at(1), row.at(2)});
        if (!row.at(3).isNull()) legs.run({row.at(0), row.at(3), row.at(4)});
    }
    return before - after;
}

// Zero or less gives an empty text, so there is nothing to report; 1 needs its own singular
// sentence.
QString dissolved_message(int count) {
    if (count <= 0) return QString();
    if (count == 1) return QStringLiteral("1 Umbuchung wurde aufgelöst.");
    return QStringLiteral("%1 Umbuchungen wurden aufgelöst.").arg(count);
}

}  // namespace transfer_service

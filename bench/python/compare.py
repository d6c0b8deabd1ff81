"""`compare --from D --to D --mode previous_period --basis value --level 3` in plain Python: the category summary of
the period and of the period of the same length just before it, each booking query with the split flag, then the
parts of the flagged bookings."""
import datetime
from common import *

db = db_argument()
start_day = datetime.date.fromisoformat(sys.argv[2])
end_day = datetime.date.fromisoformat(sys.argv[3])
compare_end = start_day - datetime.timedelta(days=1)
compare_start = compare_end - datetime.timedelta(days=(end_day - start_day).days)


def period_rows(con, first, last):
    bookings = con.execute(
        "SELECT t.id, t.account_id, NULL, NULL, t.booking_date, t.value_date, t.amount,"
        " c.id, c.kind, c.name, p.name, g.name, " + HAS_SPLITS + " FROM transactions t" + CATEGORY_JOINS +
        " WHERE COALESCE(t.value_date, t.booking_date) >= ? AND COALESCE(t.value_date, t.booking_date) <= ?",
        (first.isoformat(), last.isoformat())).fetchall()
    return bookings, split_parts_for(con, [b[0] for b in bookings if b[12]])


start = now_ms()
con = connect(db)
current = period_rows(con, start_day, end_day)
previous = period_rows(con, compare_start, compare_end)
read = now_ms()

# One row per category of either period, as the command pairs them.
sums = []
keys = set()
for bookings, parts in (current, previous):
    groups = summarise([(b[0], b[6], b[8], b[9], b[10], b[11]) for b in bookings], parts_by_booking(parts), 3)
    keys.update(groups)
    sums.append(sum(round(g[1], 2) for g in groups.values()))
done = now_ms()
print("read_ms=%d ms=%d rows=%d current_sum=%.2f compare_sum=%.2f"
      % (read - start, done - start, len(keys), sums[0], sums[1]))

"""`list` (unfiltered) or `list --category-id ID` in plain Python: the booking rows with account and
category names, then their split parts; ordered as the list shows them."""
from common import *

db = db_argument()
category = int(sys.argv[2]) if len(sys.argv) > 2 else None
COLUMNS = ("SELECT t.id, t.import_id, t.account_id, a.id, a.name, t.booking_date, t.value_date,"
           " t.party_name, t.party_iban, t.party_bic, t.booking_text, t.purpose, t.amount, t.currency,"
           " t.balance_after, t.manual_changed, c.id, c.kind, c.name, p.name, g.name, ")

start = now_ms()
con = connect(db)
if category is None:
    # Every booking, then every split part.
    rows = con.execute(COLUMNS + "0" + BOOKING_JOINS).fetchall()
    parts = con.execute(SPLIT_QUERY).fetchall()
else:
    # The bookings of the category or with a part in it; the split flag says whose parts to look up.
    rows = con.execute(COLUMNS + HAS_SPLITS + BOOKING_JOINS +
                       " WHERE (t.category_id = ? OR t.id IN (SELECT fs.transaction_id FROM transaction_splits fs"
                       " WHERE fs.category_id = ?))", (category, category)).fetchall()
    parts = split_parts_for(con, [r[0] for r in rows if r[21]])
read = now_ms()

# The list order: value date (else booking day) descending, then id descending; no date last.
rows.sort(key=lambda r: (r[6] or r[5] or "", r[0]), reverse=True)
split_of = parts_by_booking(parts)
split_rows = sum(1 for r in rows if r[0] in split_of)
done = now_ms()
print("read_ms=%d ms=%d rows=%d split_rows=%d sum=%.2f"
      % (read - start, done - start, len(rows), split_rows, sum(r[12] for r in rows)))

"""`summary --level 3` in plain Python: every booking with its category names, then every split part."""
from common import *

db = db_argument()
start = now_ms()
con = connect(db)
# The command's query with no filter (the split flag is then a constant: all parts are read anyway).
bookings = con.execute(
    "SELECT t.id, t.account_id, NULL, NULL, t.booking_date, t.value_date, t.amount,"
    " c.id, c.kind, c.name, p.name, g.name, 1 FROM transactions t" + CATEGORY_JOINS).fetchall()
parts = con.execute(SPLIT_QUERY).fetchall()
read = now_ms()

groups = summarise([(b[0], b[6], b[8], b[9], b[10], b[11]) for b in bookings], parts_by_booking(parts), 3)
done = now_ms()
print("read_ms=%d ms=%d %s" % (read - start, done - start, summary_figures(groups)))

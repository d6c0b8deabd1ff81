"""What the plain-Python counterparts of the reporting commands share.

Each script reads the same rows with the same joins as its command and prints one line:
  read_ms=R ms=T <figures>
read_ms: from opening the file until every row is fetched into Python objects;
ms: the same plus the script's own grouping or ordering, so that it has the command's result.
"""
import sqlite3
import sys
import time

PATH_SEPARATOR = " > "
NO_CATEGORY_NAME = "Ohne Kategorie"

# Category, parent and grandparent: the joins every booking query of the reports shares.
CATEGORY_JOINS = (" LEFT JOIN categories c ON c.id = t.category_id"
                  " LEFT JOIN categories p ON p.id = c.parent_id"
                  " LEFT JOIN categories g ON g.id = p.parent_id")
BOOKING_JOINS = " FROM transactions t LEFT JOIN accounts a ON a.id = t.account_id" + CATEGORY_JOINS
HAS_SPLITS = "EXISTS (SELECT 1 FROM transaction_splits hs WHERE hs.transaction_id = t.id)"

# The split parts with their category names (the same query for all parts or for a list of bookings).
SPLIT_QUERY = ("SELECT s.id, s.transaction_id, s.split_order, s.amount, s.note,"
               " c.id, c.kind, c.name, p.name, g.name"
               " FROM transaction_splits s"
               " JOIN categories c ON c.id = s.category_id"
               " LEFT JOIN categories p ON p.id = c.parent_id"
               " LEFT JOIN categories g ON g.id = p.parent_id")


def now_ms():
    return time.perf_counter() * 1000.0


def connect(path):
    # Read-only, as the reports open the file.
    return sqlite3.connect("file:%s?mode=ro" % path, uri=True)


def split_parts_for(con, ids):
    """Parts of the given bookings, in batches within the connection's bound-parameter limit."""
    limit = con.getlimit(sqlite3.SQLITE_LIMIT_VARIABLE_NUMBER)
    parts = []
    for start in range(0, len(ids), limit):
        batch = ids[start:start + limit]
        sql = SPLIT_QUERY + " WHERE s.transaction_id IN (%s)" % ",".join("?" * len(batch))
        parts.extend(con.execute(sql, batch).fetchall())
    return parts


def parts_by_booking(parts):
    """Parts grouped by booking, ordered by split_order, then id."""
    grouped = {}
    for part in parts:
        grouped.setdefault(part[1], []).append(part)
    for items in grouped.values():
        items.sort(key=lambda p: (p[2], p[0]))
    return grouped


def rollup_name(own, parent, grandparent, level):
    """The category's name at the report level (level 1 to 3) from its own, parent and grandparent names."""
    if own is None:
        return NO_CATEGORY_NAME
    names = [n for n in (grandparent, parent, own) if n is not None]
    return PATH_SEPARATOR.join(names[:max(1, min(level, 3))])


def summarise(bookings, parts, level):
    """Groups (name, kind) -> [distinct bookings, total] over the entries: the parts of a split booking, else the booking.

    bookings: (id, amount, category kind, own, parent, grandparent name); parts: as SPLIT_QUERY.
    """
    groups = {}
    for booking_id, amount, kind, own, parent, grand in bookings:
        entries = parts.get(booking_id)
        if entries:
            entries = [(p[3], p[6], p[7], p[8], p[9]) for p in entries]
        else:
            entries = [(amount, kind, own, parent, grand)]
        seen = set()
        for value, k, o, pa, gr in entries:
            key = (rollup_name(o, pa, gr, level), k or "neutral")
            group = groups.setdefault(key, [0, 0.0])
            group[1] += value
            if key not in seen:
                group[0] += 1
                seen.add(key)
    return groups


def summary_figures(groups):
    """The figures checked against the command: groups, distinct bookings summed, total of the rounded group totals."""
    total = sum(round(g[1], 2) for g in groups.values())
    return "groups=%d bookings=%d sum=%.2f" % (len(groups), sum(g[0] for g in groups.values()), total)


def db_argument():
    if len(sys.argv) < 2:
        sys.exit("usage: %s DATABASE [...]" % sys.argv[0])
    return sys.argv[1]

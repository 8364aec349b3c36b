// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/StreamedGraph.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <optional>

#include "Console.h"
#include "database/DBHelper.h"
#include "database/SqlConnection.h"
#include "database/SqliteRowCursor.h"
#include "database/SqliteStatement.h"
#include "database/StopInterrupt.h"
#include "database/groups/GraphCellReader.h"
#include "database/groups/GraphTables.h"
#include "exports/GraphPseudonyms.h"
#include "exports/Pseudonymiser.h"

namespace {

// The scratch connection's page cache, the one memory a streamed network's size can reach: SQLite
// sorts the groupings in runs of this size on disk.
constexpr int kCacheKibibytes = 32 * 1024;
// Below this many node entries every entry gets a colour of its own, as in memory.
constexpr qint64 kColouredEntries = 100;
// Filters at this index or above all sort as one in a pair's filter list, so among themselves they
// go by first entry; filters below it go by index.
constexpr int kMaskedFilters = 64;
// Rows between looks at the stop flag in the reading loops.
constexpr qint64 kStopCheckRows = 4096;

// ", a0, a1, ..." for the attribute columns, or nothing without any: each item is `pattern` with
// its index from `first` on.
QString attributeTail(int count, const QString &pattern, int first = 0)
{
    // Example: count 2, pattern "?%1", first 4 gives ", ?4, ?5"; count 0 gives the empty text, so
    // the statements then name no attribute columns at all.
    QString tail;
    for (int i = 0; i < count; ++i)
        tail += QStringLiteral(", ") + pattern.arg(i + first);
    return tail;
}

} // namespace

/// The two reading passes over the graph tables: node entries into the node rows, edge entries
/// (with the places and ids of their ends) into the entry rows.
class StreamedGraph::Builder
{
public:
    // `working` is the handle of the connection that the graph tables are read through; it is only
    // kept so that a stop can interrupt that read.
    Builder(StreamedGraph &graph, sqlite3 *working)
        : m_graph(graph)
        , m_working(working)
    {
    }

    // All six statements run on the scratch database. The upsert binds ?2 to both place and id,
    // and on a repeated key it updates only id, so RETURNING gives the place of the value's first
    // entry. The node write replaces by place, so a later entry overwrites label, id and
    // attributes. Attribute placeholders start at ?4 after place, id and label.
    bool prepare()
    {
        const int attributes = int(m_graph.m_attributeNames.size());
        sqlite3 *db = m_graph.m_db;
        return m_upsertKey.prepare(db, QStringLiteral("INSERT INTO node_key (key, place, id) VALUES (?1, ?2, ?2) "
                                                      "ON CONFLICT (key) DO UPDATE SET id = excluded.id RETURNING place"))
               && m_writeNode.prepare(db, QStringLiteral("INSERT OR REPLACE INTO node (place, id, label%1) "
                                                         "VALUES (?1, ?2, ?3%2)")
                                              .arg(attributeTail(attributes, QStringLiteral("a%1")),
                                                   attributeTail(attributes, QStringLiteral("?%1"), 4)))
               && m_findKey.prepare(db, QStringLiteral("SELECT place, id FROM node_key WHERE key = ?1"))
               && m_addKey.prepare(db, QStringLiteral("INSERT INTO node_key (key, place, id) VALUES (?1, ?2, ?2)"))
               && m_addNode.prepare(db, QStringLiteral("INSERT INTO node (place, id, label) VALUES (?1, ?1, ?2)"))
               && m_addEntry.prepare(db, QStringLiteral("INSERT INTO entry (fp, tp, fid, tid, lo, hi, filter, kind, time) "
                                                        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"));
    }

    // A value's node takes the id, label and attributes of its latest entry and keeps the place of its first.
    void addNode(const CellValue &value, const CellValue &label, const CellRow &attributes)
    {
        if (!ok())
            return;
        // Each node entry gets the next position in reading order, starting at 0, even when its
        // value was seen before.
        const qint64 position = m_graph.m_nodeEntries++;
        keyOf(value);
        m_upsertKey.bindBlob(1, m_key);
        m_upsertKey.bindInteger(2, position);
        // No returned row means the upsert failed; the entry's own position then stands in as
        // place, and the build is marked failed.
        const bool returned = m_upsertKey.step();
        const qint64 place = returned ? m_upsertKey.integer(0) : position;
        m_upsertKey.reset();
        m_failed = m_failed || !returned || m_upsertKey.hasError();
        // Only a new key keeps its own position as place. Example: value X at entries 0 and 3
        // gives place 0 both times, so it is counted once, and row 0 ends with id 3.
        m_graph.m_nodes += place == position ? 1 : 0;
        m_writeNode.bindInteger(1, place);
        m_writeNode.bindInteger(2, position);
        m_writeNode.bindText(3, GraphCellReader::text(label));
        // Attribute columns the entry has no cell for are written as NULL.
        for (qsizetype i = 0; i < m_graph.m_attributeNames.size(); ++i) {
            if (size_t(i) < attributes.size())
                m_writeNode.bind(int(i) + 4, attributes[size_t(i)]);
            else
                m_writeNode.bindNull(int(i) + 4);
        }
        m_failed = m_failed || !m_writeNode.run();
        stopIfAsked();
    }

    // Nodes made later for unknown edge ends take ids from here up, so they never collide with an
    // entry position. forEachNode tells them apart by `id >= m_nodeEntries`. This must run after
    // the node pass and before the edge pass.
    void finishNodes() { m_nextId = m_graph.m_nodeEntries; }

    void addEdge(const CellValue &source, const CellValue &target, const GraphEdgeContext &context)
    {
        if (!ok())
            return;
        End from = endOf(source);
        End to = endOf(target);
        // Co-occurring items have no direction: the earlier node first.
        if (context.cooccurrence && from.place > to.place)
            std::swap(from, to);
        // Directed graphs keep lo/hi as from/to; otherwise they are sorted, so A–B and B–A share
        // one pair. Example: undirected places 5 and 2 give lo 2, hi 5.
        const bool directed = m_graph.directed();
        m_addEntry.bindInteger(1, from.place);
        m_addEntry.bindInteger(2, to.place);
        m_addEntry.bindInteger(3, from.id);
        m_addEntry.bindInteger(4, to.id);
        m_addEntry.bindInteger(5, directed ? from.place : std::min(from.place, to.place));
        m_addEntry.bindInteger(6, directed ? to.place : std::max(from.place, to.place));
        // Filter and kind are stored as indexes into the name lists; the typed-edge reading maps a
        // filter index back through the same list.
        m_addEntry.bindInteger(7, m_graph.m_filterNames.indexOf(context.label));
        m_addEntry.bindInteger(8, m_graph.m_kindNames.indexOf(context.kind));
        // Any dated entry marks the graph timed, even when no time column was named.
        if (context.hasTime) {
            m_graph.m_timed = true;
            m_addEntry.bindInteger(9, context.time);
        } else {
            m_addEntry.bindNull(9);
        }
        m_failed = m_failed || !m_addEntry.run();
        // Both ends at one place means a self loop.
        m_graph.m_selfLoop = m_graph.m_selfLoop || from.place == to.place;
        ++m_graph.m_entries;
        stopIfAsked();
    }

    bool ok() const { return !m_failed && !m_stopped; }
    bool failed() const { return m_failed; }

private:
    struct End {
        qint64 place = 0;
        qint64 id = 0;
    };

    // The key goes into the one shared buffer, so each call overwrites the previous key; callers
    // bind it right away.
    void keyOf(const CellValue &value)
    {
        m_key.clear();
        GraphCellReader::appendKey(m_key, value);
    }

    // An end that no node entry named (the tables disagree) still becomes a node, labelled by its value.
    End endOf(const CellValue &value)
    {
        // Found ends come back with the place and id that the node pass stored.
        keyOf(value);
        m_findKey.bindBlob(1, m_key);
        End end;
        const bool found = m_findKey.step();
        if (found) {
            end.place = m_findKey.integer(0);
            end.id = m_findKey.integer(1);
        }
        m_findKey.reset();
        m_failed = m_failed || m_findKey.hasError();
        if (found)
            return end;
        // A missing end gets place and id both equal to the next free id, a key row and a
        // label-only node row, and counts as a node.
        end.place = end.id = m_nextId++;
        m_addKey.bindBlob(1, m_key);
        m_addKey.bindInteger(2, end.place);
        m_addNode.bindInteger(1, end.place);
        m_addNode.bindText(2, GraphCellReader::text(value));
        m_failed = m_failed || !m_addKey.run() || !m_addNode.run();
        ++m_graph.m_nodes;
        return end;
    }

    // A raised stop interrupts the working connection's read, so the pass ends at its next row.
    void stopIfAsked()
    {
        // The flag is read only every 4096 rows. Once it is raised, ok() turns false, so later
        // callbacks do nothing until the interrupted read ends.
        if (++m_rows % kStopCheckRows == 0 && m_graph.stopped()) {
            m_stopped = true;
            sqlite3_interrupt(m_working);
        }
    }

    StreamedGraph &m_graph;
    sqlite3 *m_working = nullptr;
    SqliteStatement m_upsertKey;
    SqliteStatement m_writeNode;
    SqliteStatement m_findKey;
    SqliteStatement m_addKey;
    SqliteStatement m_addNode;
    SqliteStatement m_addEntry;
    std::string m_key;
    qint64 m_nextId = 0;
    qint64 m_rows = 0;
    bool m_failed = false;
    bool m_stopped = false;
};

// m_interrupt was built over m_db, so it goes before the handle is closed.
StreamedGraph::~StreamedGraph()
{
    m_interrupt.reset();
    sqlite3_close(m_db);
}

bool StreamedGraph::open(const QString &besideFile)
{
    // Beside the working file, on the disk that holds the data, never in a temporary folder that may
    // live in memory; removed with the graph.
    const QFileInfo working(besideFile);
    // Example: a working file "data.db" gets a scratch file ".data.db.network-XXXXXX" in its own
    // folder, with the X's filled in when the file is opened.
    m_file.setFileTemplate(working.absoluteDir().filePath(QStringLiteral(".%1.network-XXXXXX").arg(working.fileName())));
    if (!m_file.open()) {
        Console::line(QStringLiteral("The network's scratch file could not be made: %1").arg(m_file.errorString()));
        return false;
    }
    // The file is made and closed so SQLite can open it by name; the open below has no create
    // flag, so the file must already exist.
    m_file.close();
    // NOMUTEX means the connection must not be used by two threads at once.
    if (sqlite3_open_v2(QFile::encodeName(m_file.fileName()).constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        Console::line(QStringLiteral("The network's scratch file could not be opened: %1")
                          .arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
        return false;
    }
    m_interrupt.emplace(m_db, m_stop, 10000);
    // Nothing here outlives the export: no journal, no syncing.
    const int attributes = int(m_attributeNames.size());
    // Steps run in order and stop at the first failure. The final BEGIN opens the one transaction
    // that holds every write until the COMMIT at the end of groupTypedEdges.
    return execute(QStringLiteral("PRAGMA journal_mode = OFF"))
           && execute(QStringLiteral("PRAGMA synchronous = OFF"))
           && execute(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"))
           && execute(QStringLiteral("PRAGMA temp_store = FILE"))
           && execute(QStringLiteral("PRAGMA cache_size = -%1").arg(kCacheKibibytes))
           && execute(QStringLiteral("CREATE TABLE node_key (key BLOB PRIMARY KEY, place INTEGER, id INTEGER) WITHOUT ROWID"))
           && execute(QStringLiteral("CREATE TABLE node (place INTEGER PRIMARY KEY, id INTEGER, label%1)").arg(attributeTail(attributes, QStringLiteral("a%1"))))
           && execute(QStringLiteral("CREATE TABLE entry (seq INTEGER PRIMARY KEY, fp, tp, fid, tid, lo, hi, filter, kind, time)"))
           && execute(QStringLiteral("CREATE TABLE account (text TEXT PRIMARY KEY) WITHOUT ROWID"))
           && execute(QStringLiteral("BEGIN"));
}

// Errors are printed only when no stop was raised, since a stop interrupts statements on purpose.
// The message is freed on both paths.
bool StreamedGraph::execute(const QString &statement) const
{
    char *message = nullptr;
    if (sqlite3_exec(m_db, statement.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    if (!stopped()) {
        Console::line(QString::fromUtf8(message ? message : ""));
        Console::line(QStringLiteral("SQL error executeQuery from %1").arg(statement));
    }
    sqlite3_free(message);
    return false;
}

bool StreamedGraph::stopped() const
{
    // A null flag means the build can never be stopped.
    return m_stop && m_stop->load(std::memory_order_relaxed);
}

bool StreamedGraph::readAccounts(DBHelper &db, const GraphTables &tables)
{
    // Without active pseudonyms the account table stays empty, and forEachNode does not consult
    // it.
    if (!m_pseudonyms || !m_pseudonyms->isActive())
        return true;
    SqliteStatement add;
    // INSERT OR IGNORE keeps each account text once.
    if (!add.prepare(m_db, QStringLiteral("INSERT OR IGNORE INTO account (text) VALUES (?1)")))
        return false;
    bool written = true;
    const bool read = GraphPseudonyms::forEachAccount(db, tables, *m_pseudonyms, [&](const std::string &text) {
        add.bindText(1, text);
        written = written && add.run();
    });
    // After the first failed write, `written` stays false and later texts are not written; either
    // failure fails the whole read.
    return read && written;
}

std::unique_ptr<StreamedGraph> StreamedGraph::build(DBHelper &db, const GraphTables &tables, Kind kind,
                                                    NetworkGraph::Options options,
                                                    std::shared_ptr<const Pseudonymiser> pseudonyms,
                                                    const std::atomic<bool> *stop, std::atomic<qint64> *done)
{
    std::unique_ptr<StreamedGraph> graph(new StreamedGraph);
    graph->m_kind = kind;
    graph->m_options = options;
    graph->m_pseudonyms = std::move(pseudonyms);
    graph->m_stop = stop;
    graph->m_timed = !tables.timeColumn().isEmpty();
    graph->m_attributeNames = tables.attributeColumns();
    // Each pass ends with a look at the stop flag: a stopped build gives nothing.
    const auto advance = [done, &graph] {
        if (done)
            done->fetch_add(1, std::memory_order_relaxed);
        return !graph->stopped();
    };
    sqlite3 *working = SqlConnection::handle(tables.database(db));
    // The scratch file goes beside the working database's own path.
    if (graph->stopped() || !graph->open(db.databasePath()) || !graph->readAccounts(db, tables))
        return nullptr;
    Builder builder(*graph, working);
    if (!builder.prepare())
        return nullptr;
    const bool nodesRead = tables.forEachNode(db, [&builder](const CellValue &node, const CellValue &label,
                                                             const CellRow &attributes) {
        builder.addNode(node, label, attributes);
    });
    // Every node entry must be stored before any edge, since endOf looks up their keys and numbers
    // unknown ends after m_nodeEntries.
    if (!nodesRead || !builder.ok())
        return nullptr;
    builder.finishNodes();
    if (!advance())
        return nullptr;
    const bool edgesRead = tables.forEachEdge(db, [&builder](const CellValue &source, const CellValue &target,
                                                             const GraphEdgeContext &context) {
        builder.addEdge(source, target, context);
    });
    if (!edgesRead || !builder.ok())
        return nullptr;
    graph->m_edgeRowsLeftOut = tables.edgesLeftOut();
    graph->m_undatedEdgeRows = tables.undatedEdgeRows();
    if (!advance() || !graph->groupPairs() || !advance() || !graph->groupTypedEdges() || !advance())
        return nullptr;
    return graph;
}

// Example: the undirected entries 1 A→B, 2 B→A and 3 A→B share lo/hi, so pair holds only 1.
// Directed, they give pairs (A,B) with first 1 and (B,A) with first 2. m_pairs is the number of
// rows inserted.
bool StreamedGraph::groupPairs()
{
    // The first entry of each pair, in reading order: the drawn edge of a graph without parallel edges.
    if (!multi()) {
        if (!execute(QStringLiteral("CREATE TABLE pair (first INTEGER PRIMARY KEY)"))
            || !execute(QStringLiteral("INSERT INTO pair SELECT min(seq) FROM entry GROUP BY lo, hi ORDER BY 1")))
            return false;
        m_pairs = sqlite3_changes64(m_db);
    }
    // Per-pair filter lists are only needed with more than one filter name. fseq is the pair's
    // first entry under each filter.
    if (m_filterNames.names().size() > 1
        && (!execute(QStringLiteral("CREATE TABLE pair_filter (lo, hi, filter, fseq, PRIMARY KEY (lo, hi, filter)) "
                                    "WITHOUT ROWID"))
            || !execute(QStringLiteral("INSERT INTO pair_filter SELECT lo, hi, filter, min(seq) FROM entry "
                                       "GROUP BY lo, hi, filter"))))
        return false;
    // node_time holds each place's earliest time at either end of a dated entry; places with no
    // dated entry have no row.
    if (!m_timed)
        return true;
    return execute(QStringLiteral("CREATE TABLE node_time (place INTEGER PRIMARY KEY, time)"))
           && execute(QStringLiteral("INSERT INTO node_time SELECT place, min(time) FROM ("
                                     "SELECT fp AS place, time FROM entry WHERE time IS NOT NULL UNION ALL "
                                     "SELECT tp, time FROM entry WHERE time IS NOT NULL) GROUP BY place"));
}

// This gives one row per pair and kind. The weight is its entry count, and ft/lt are its earliest
// and latest times, NULL when no entry is dated. COMMIT closes the transaction from open, so this
// must be the last pass.
bool StreamedGraph::groupTypedEdges()
{
    if (!execute(QStringLiteral("CREATE TABLE typed (first INTEGER PRIMARY KEY, kind, weight, ft, lt, lo, hi)"))
        || !execute(QStringLiteral("INSERT INTO typed SELECT min(seq), kind, count(*), min(time), max(time), lo, hi "
                                   "FROM entry GROUP BY lo, hi, kind ORDER BY 1")))
        return false;
    m_typedEdges = sqlite3_changes64(m_db);
    return execute(QStringLiteral("COMMIT"));
}

// A cursor counts as finished only when it is valid, has no error and no stop was raised. Errors
// are printed only when no stop was raised.
bool StreamedGraph::finishCursor(const SqliteRowCursor &cursor) const
{
    if (cursor.isValid() && !cursor.hasError())
        return !stopped();
    if (!stopped())
        Console::line(cursor.errorString());
    return false;
}

bool StreamedGraph::forEachNode(const NodeVisitor &visit) const
{
    const int attributes = int(m_attributeNames.size());
    const bool pseudonymised = m_pseudonyms && m_pseudonyms->isActive();
    // Columns: id, label, the attributes from index 2, then the time at attributes+2, then the
    // account flag at attributes+3. The flag tells whether the label is one of the pseudonymised
    // account texts.
    SqliteRowCursor cursor(
        m_db, QStringLiteral("SELECT n.id, n.label%1, %2, %3 FROM node n %4 ORDER BY n.place")
                  .arg(attributeTail(attributes, QStringLiteral("n.a%1")),
                       m_timed ? QStringLiteral("t.time") : QStringLiteral("NULL"),
                       pseudonymised ? QStringLiteral("EXISTS (SELECT 1 FROM account WHERE text = n.label)")
                                     : QStringLiteral("0"),
                       m_timed ? QStringLiteral("LEFT JOIN node_time t ON t.place = n.place") : QString()));
    // With fewer than 100 entries, colours are indexed by node id, which for entered nodes is an
    // entry position below m_nodeEntries.
    const QStringList colours = m_nodeEntries < kColouredEntries ? NetworkGraph::hexColours(int(m_nodeEntries))
                                                                 : QStringList();
    // Each attribute column gets one role, in column order, for rewriteNode.
    std::vector<Pseudonymiser::Role> roles;
    if (pseudonymised) {
        for (const QString &name : m_attributeNames)
            roles.push_back(m_pseudonyms->roleOf(name));
    }
    CellRow row;
    Node node;
    qint64 rows = 0;
    while (cursor.next(row)) {
        node.id = row[0].integer;
        node.label = GraphCellReader::text(row[1]);
        // A node that only an edge named has no entry: no colour, no attributes.
        const bool entered = node.id < m_nodeEntries;
        node.color = entered && !colours.isEmpty() ? colours.at(int(node.id)).toStdString() : std::string("black");
        if (entered)
            node.attributes.assign(row.begin() + 2, row.begin() + 2 + attributes);
        else
            node.attributes.clear();
        const CellValue &time = row[size_t(attributes) + 2];
        // A NULL time (no dated entry, or an untimed graph) becomes NoTime.
        node.firstTime = time.kind == CellValue::Kind::Integer ? time.integer : NoTime;
        if (pseudonymised)
            GraphPseudonyms::rewriteNode(node, row[size_t(attributes) + 3].integer != 0, *m_pseudonyms, roles);
        // Reading ends early when the visitor returns false, or when the stop flag is raised; the
        // flag is read every 4096 rows.
        if (!visit(node) || (++rows % kStopCheckRows == 0 && stopped()))
            return false;
    }
    return finishCursor(cursor);
}

bool StreamedGraph::forEachDrawnEdge(const DrawnEdgeVisitor &visit) const
{
    // A parallel edge is drawn between the ends of its pair's first entry, keyed by the entries before it.
    SqliteRowCursor cursor(
        m_db, multi() ? QStringLiteral("SELECT first_value(fid) OVER w, first_value(tid) OVER w, row_number() OVER w - 1 "
                                       "FROM entry WINDOW w AS (PARTITION BY lo, hi ORDER BY seq) ORDER BY seq")
                      : QStringLiteral("SELECT e.fid, e.tid, 0 FROM pair p JOIN entry e ON e.seq = p.first "
                                       "ORDER BY p.first"));
    CellRow row;
    DrawnEdge edge;
    qint64 rows = 0;
    while (cursor.next(row)) {
        edge.from = row[0].integer;
        edge.to = row[1].integer;
        edge.key = int(row[2].integer);
        if (!visit(edge) || (++rows % kStopCheckRows == 0 && stopped()))
            return false;
    }
    return finishCursor(cursor);
}

bool StreamedGraph::forEachTypedEdge(const TypedEdgeVisitor &visit) const
{
    SqliteRowCursor cursor(m_db, QStringLiteral("SELECT t.first, e.fid, e.tid, t.kind, t.weight, t.ft, t.lt, t.lo, t.hi "
                                                "FROM typed t JOIN entry e ON e.seq = t.first ORDER BY t.first"));
    // Every dated entry's time, by the first entry of its typed edge: read beside the typed edges.
    std::optional<SqliteRowCursor> times;
    // Both cursors are ordered by first entry, so the time rows can be walked in step with the
    // typed edges. Every time row's first is some typed edge's first, since both take min(seq)
    // over lo, hi and kind.
    if (m_options.entryTimes)
        times.emplace(m_db, QStringLiteral("SELECT first, time FROM (SELECT min(seq) OVER (PARTITION BY lo, hi, kind) "
                                           "AS first, seq, time FROM entry) WHERE time IS NOT NULL ORDER BY first, seq"));
    SqliteStatement filtersOfPair;
    const bool manyFilters = m_filterNames.names().size() > 1;
    if (manyFilters
        && !filtersOfPair.prepare(m_db, QStringLiteral("SELECT filter FROM pair_filter WHERE lo = ?1 AND hi = ?2 "
                                                       "ORDER BY CASE WHEN filter < %1 THEN filter ELSE %1 END, fseq")
                                            .arg(kMaskedFilters)))
        return false;
    // With one filter name or none, every edge shares the whole name list; otherwise the list is
    // refilled for each pair.
    std::vector<std::string> filters = manyFilters ? std::vector<std::string>() : m_filterNames.names();
    std::vector<qint64> entryTimes;
    CellRow row;
    CellRow timeRow;
    // `timeRowHeld` says whether timeRow holds a row that no edge has consumed yet.
    bool timeRowHeld = times && times->next(timeRow);
    TypedEdge edge;
    edge.times = &entryTimes;
    edge.filters = &filters;
    qint64 rows = 0;
    while (cursor.next(row)) {
        const qint64 first = row[0].integer;
        edge.from = row[1].integer;
        edge.to = row[2].integer;
        edge.kind = int(row[3].integer);
        edge.weight = row[4].integer;
        edge.firstTime = row[5].kind == CellValue::Kind::Integer ? row[5].integer : NoTime;
        edge.lastTime = row[6].kind == CellValue::Kind::Integer ? row[6].integer : NoTime;
        entryTimes.clear();
        // This takes every time row of this typed edge. Example: time rows (7, t1), (7, t2), (9,
        // t3) give edge 7 the times [t1, t2] and leave (9, t3) held for edge 9.
        for (; timeRowHeld && timeRow[0].integer == first; timeRowHeld = times->next(timeRow))
            entryTimes.push_back(timeRow[1].integer);
        if (manyFilters) {
            filters.clear();
            // Filters are looked up by pair (lo, hi) alone, so all kinds of a pair share one
            // filter list.
            filtersOfPair.bindInteger(1, row[7].integer);
            filtersOfPair.bindInteger(2, row[8].integer);
            while (filtersOfPair.step())
                filters.push_back(m_filterNames.names().at(size_t(filtersOfPair.integer(0))));
            filtersOfPair.reset();
            if (filtersOfPair.hasError())
                return false;
        }
        if (!visit(edge) || (++rows % kStopCheckRows == 0 && stopped()))
            return false;
    }
    // Both cursors must end cleanly; the time cursor is checked only when it was opened.
    return finishCursor(cursor) && (!times || finishCursor(*times));
}

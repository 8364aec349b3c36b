// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/TimeSeriesWriter.h"

#include <string>
#include <vector>

#include "exports/DataExporter.h"
#include "exports/TableFileWriter.h"
#include "exports/TimeSeries.h"

ExportResult TimeSeriesWriter::write(const TimeSeries &series, const QString &path, const QStringList &header)
{
    // Picks the format from the path's extension and passes no stop flag, so the whole series is
    // written unless a row is refused.
    return write(series, path, header, DataExporter::extensionOf(path));
}

ExportResult TimeSeriesWriter::write(const TimeSeries &series, const QString &path, const QStringList &header,
                                     const QString &extension, const std::atomic<bool> *stop)
{
    // The flag is read with relaxed order because only its own value matters, not any data written
    // before it was raised.
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    TableFileWriter::Format format = TableFileWriter::formatFor(extension);
    if (format == TableFileWriter::Format::Text)
        format = TableFileWriter::Format::Tsv;
    // Only groups with a series get a column: a group without rows has nothing to count.
    QStringList kept{header.value(0)};
    // Maps each count column to its group; for example, if only groups 0 and 2 have series,
    // `groups` is {0, 2} and the header keeps entries 0, 1 and 3. A header that is too short gives
    // empty names.
    std::vector<size_t> groups;
    for (size_t g = 0; g < series.counts.size(); ++g) {
        if (series.hasSeries(g)) {
            groups.push_back(g);
            kept << header.value(qsizetype(g) + 1);
        }
    }
    TableFileWriter writer(path, format);
    // When opening fails, finish() reports why.
    if (!writer.open(kept))
        return writer.finish();
    // One row is reused for every bin: cell 0 holds the label and cell i+1 holds the count of
    // `groups[i]`.
    CellRow row(groups.size() + 1);
    for (qint64 bin = 0; bin < series.binCount(); ++bin) {
        row[0] = CellValue::fromText(series.labelText(bin).toStdString());
        for (size_t i = 0; i < groups.size(); ++i)
            row[i + 1] = CellValue::fromText(std::to_string(series.counts[groups[i]][size_t(bin)]));
        if (!writer.appendRow(row))
            break;
        // `(bin & 1023) == 0` holds at bins 0, 1024, 2048 and so on, so the flag is read once
        // every 1024 rows.
        if ((bin & 1023) == 0 && stopped())
            break;
    }
    // A writer left unfinished leaves nothing at the path.
    if (stopped())
        return ExportResult::cancelledExport();
    return writer.finish();
}

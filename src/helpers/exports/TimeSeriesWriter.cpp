// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/TimeSeriesWriter.h"

#include <string>

#include "exports/DataExporter.h"
#include "exports/TableFileWriter.h"
#include "exports/TimeSeries.h"

ExportResult TimeSeriesWriter::write(const TimeSeries &series, const QString &path, const QStringList &header)
{
    return write(series, path, header, DataExporter::extensionOf(path));
}

ExportResult TimeSeriesWriter::write(const TimeSeries &series, const QString &path, const QStringList &header,
                                     const QString &extension)
{
    TableFileWriter::Format format = TableFileWriter::formatFor(extension);
    if (format == TableFileWriter::Format::Text)
        format = TableFileWriter::Format::Tsv;
    TableFileWriter writer(path, format);
    if (!writer.open(header))
        return writer.finish();
    CellRow row(series.counts.size() + 1);
    for (qint64 bin = 0; bin < series.binCount(); ++bin) {
        row[0] = CellValue::fromText(series.labelText(bin).toStdString());
        for (size_t g = 0; g < series.counts.size(); ++g)
            row[g + 1] = CellValue::fromText(std::to_string(series.hasSeries(g) ? series.counts[g][size_t(bin)] : 0));
        if (!writer.appendRow(row))
            break;
    }
    return writer.finish();
}

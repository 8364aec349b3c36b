// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/GraphFileWriter.h"

#include <QFileInfo>
#include <QSaveFile>

#include "exports/DotGraphWriter.h"
#include "exports/GexfGraphWriter.h"
#include "exports/GraphMLGraphWriter.h"

GraphFileWriter::Format GraphFileWriter::formatOf(const QString &path)
{
    // Only the text after the last dot counts, in lower case. "net.GEXF" gives Gexf,
    // "a.tar.graphml" gives GraphML, and "net.xml" or a name without a dot gives Dot.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("gexf"))
        return Format::Gexf;
    if (suffix == QLatin1String("graphml"))
        return Format::GraphML;
    return Format::Dot;
}

bool GraphFileWriter::write(const GraphListing &graph, const QString &path, QString *error, const std::atomic<bool> *stop)
{
    QSaveFile file(path);
    // If the open fails, no format is tried and the failure path below reports the device's
    // reason.
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        switch (formatOf(path)) {
        case Format::Gexf: written = GexfGraphWriter::write(graph, file); break;
        case Format::GraphML: written = GraphMLGraphWriter::write(graph, file); break;
        case Format::Dot: written = DotGraphWriter::write(graph, file); break;
        }
    }
    // The stop flag is checked after writing and before commit, so even a complete text is
    // dropped. No reason is set in that case.
    if (stop && stop->load()) {
        file.cancelWriting();
        return false;
    }
    if (written) {
        // commit() replaces the target with the finished temporary file.
        written = file.commit();
        if (!written && error)
            *error = file.errorString();
        return written;
    }
    // The device's own reason when it refused the text (cancelling would put its own in place);
    // without one the graph could not be listed whole.
    if (error)
        *error = file.error() != QFileDevice::NoError ? file.errorString()
                                                      : QStringLiteral("the network could not be read whole");
    // The reason was read above, because cancelWriting() would replace it with its own.
    file.cancelWriting();
    return false;
}

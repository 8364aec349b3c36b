// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <atomic>

class GraphListing;

/// Saves a network in the format its file name asks for: GEXF for ".gexf", GraphML for ".graphml",
/// DOT for any other name. The file is replaced only once it is written whole.
namespace GraphFileWriter {

enum class Format { Dot, Gexf, GraphML };

/// The format of a path, by its extension (letter case ignored).
Format formatOf(const QString &path);
/// Writes `graph` to `path`; false, with the reason in `error`, when the file cannot be written
/// or the graph cannot be listed whole (the target is then left as it was).
/// Once `stop` is raised the file beside the target is dropped, and false without a reason says so.
bool write(const GraphListing &graph, const QString &path, QString *error = nullptr,
           const std::atomic<bool> *stop = nullptr);

} // namespace GraphFileWriter

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

#include "exports/GraphListing.h"

class DBHelper;
class JobContext;
struct NetworkRequest;

/// The network a file is written from. A network whose graph tables hold up to the memory budget
/// in rows is built in memory (fast); a larger one is built in a scratch database beside the
/// working file and listed from it, so its memory stays flat whatever its size. Both give the same file.
namespace NetworkSave {

/// Rows of the graph tables (nodes and edges together) built in memory; about 220 bytes each.
constexpr qint64 DefaultMemoryRows = 500000;
/// The budget in rows; tests and the bench set it to reach the streamed form on small data.
qint64 memoryRows();
void setMemoryRows(qint64 rows);

/// Fills the request's graph tables through the job's connection and builds its network, telling
/// the job its steps; none when a write or a read failed (a message in `error`) or the job's stop
/// flag was raised. A streamed network reads the job's stop flag while it is listed: list it within
/// the job.
std::unique_ptr<GraphListing> build(DBHelper &db, const NetworkRequest &request, JobContext &job,
                                    QString *error = nullptr);

} // namespace NetworkSave

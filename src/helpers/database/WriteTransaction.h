// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

#include "database/WriteGate.h"

class DBHelper;

/// A write of several statements on the helper's connection, all or nothing: holds the write
/// gate and a transaction (a savepoint inside an outer one). commit() keeps the changes; without
/// it they are rolled back. A transaction that could not begin is reported and tests false.
class WriteTransaction
{
public:
    explicit WriteTransaction(DBHelper &helper);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    /// True while the transaction is open.
    explicit operator bool() const { return m_open; }
    /// Ends the transaction keeping its changes; false when it could not.
    bool commit();

private:
    void release();

    DBHelper &m_helper;
    std::optional<WriteGate::Hold> m_hold;
    QString m_savepoint;
    quint64 m_failuresBefore = 0;
    bool m_open = false;
};

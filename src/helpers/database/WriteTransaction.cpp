// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/WriteTransaction.h"

#include "database/DBHelper.h"

WriteTransaction::WriteTransaction(DBHelper &helper)
    : m_helper(helper)
{
    m_hold.emplace(helper.writeGate());
    if (!*m_hold) {
        m_helper.reportRefusedWrite();
        return;
    }
    // A savepoint is a transaction of its own outside any other and nests inside one.
    m_savepoint = QStringLiteral("tavrick_write_%1").arg(m_helper.m_writeTransactions);
    m_failuresBefore = m_helper.m_failedStatements;
    m_open = m_helper.executeQuery(QStringLiteral("SAVEPOINT %1").arg(m_savepoint)).isActive();
    if (m_open)
        ++m_helper.m_writeTransactions;
    else
        m_helper.reportRefusedWrite();
}

WriteTransaction::~WriteTransaction()
{
    if (!m_open)
        return;
    m_helper.executeQuery(QStringLiteral("ROLLBACK TO %1").arg(m_savepoint));
    m_helper.executeQuery(QStringLiteral("RELEASE %1").arg(m_savepoint));
    --m_helper.m_writeTransactions;
    release();
}

void WriteTransaction::release()
{
    m_hold.reset();
    m_helper.checkpointOutsideGate();
}

bool WriteTransaction::commit()
{
    if (!m_open)
        return false;
    m_open = false;
    --m_helper.m_writeTransactions;
    // A statement that failed inside takes the whole write back: all or nothing.
    const bool whole = m_helper.m_failedStatements == m_failuresBefore;
    const bool released = whole && m_helper.executeQuery(QStringLiteral("RELEASE %1").arg(m_savepoint)).isActive();
    if (!released) {
        // The changes cannot be kept: take them back rather than leave them half made.
        m_helper.executeQuery(QStringLiteral("ROLLBACK TO %1").arg(m_savepoint));
        m_helper.executeQuery(QStringLiteral("RELEASE %1").arg(m_savepoint));
    }
    release();
    return released;
}

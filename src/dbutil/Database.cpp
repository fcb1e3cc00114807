/*
 * Opens, creates, closes and drops one Firebird attachment through the fbclient interfaces. attach
 * and create build a database parameter block with the same user, password, code page and dialect,
 * add their own items, and keep the attachment pointer in Impl. Impl also tracks the live
 * transactions and statements, which are forgotten before the attachment goes away and unhooked
 * when the Database is destroyed.
 */
#include "dbutil/Database.h"

#include "dbutil/DbError.h"
#include "dbutil/FbImpl.h"
#include "dbutil/Transaction.h"

#include <QtGlobal>

namespace melvorn::db {

namespace {

using Firebird::IXpbBuilder;

// Owns one parameter-block builder for its whole lifetime; each insert checks the status at once,
// so a bad item throws where it is added.
struct Xpb
{
    fb::Status st;
    IXpbBuilder *b;
    Xpb() : b(fb::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0)) { st.check("getXpbBuilder"); }
    ~Xpb() { b->dispose(); }
    void str(unsigned char tag, const QString &v)
    {
        b->insertString(&st, tag, v.toUtf8().constData());
        st.check("insertString");
    }
    void num(unsigned char tag, int v)
    {
        b->insertInt(&st, tag, v);
        st.check("insertInt");
    }
    void flag(unsigned char tag)
    {
        b->insertTag(&st, tag);
        st.check("insertTag");
    }
    unsigned length() { return b->getBufferLength(&st); }
    const unsigned char *buffer() { return b->getBuffer(&st); }
};

void fillCommon(Xpb &dpb, const QString &user, const QString &password)
{
    // The filename flag tells the engine the name is UTF-8, matching the toUtf8() used for it in
    // attach and create.
    dpb.flag(isc_dpb_utf8_filename);
    dpb.str(isc_dpb_user_name, user);
    dpb.str(isc_dpb_password, password);
    dpb.str(isc_dpb_lc_ctype, QStringLiteral("WIN1252"));
    dpb.num(isc_dpb_sql_dialect, 3);
}

} // namespace

Database::Database() : m_impl(std::make_unique<Impl>()) {}

Database::~Database()
{
    if (isConnected()) {
        try {
            detach();
        } catch (const DbError &e) {
            qWarning("melvorn: detach failed: %s", e.what());
        }
    }
    // Whatever is still registered loses its pointer back, so it never reaches this object after
    // it is gone.
    for (Transaction *t : m_impl->transactions)
        t->m_db = nullptr;
    for (Statement *s : m_impl->statements)
        s->m_impl->db = nullptr;
}

bool Database::isConnected() const { return m_impl->att != nullptr; }

void Database::attach(const QString &name, const QString &user, const QString &password)
{
    // Reattaching closes the current attachment first, with its transactions and statements.
    if (isConnected())
        detach();
    Xpb dpb;
    fillCommon(dpb, user, password);
    fb::Status st;
    Firebird::IAttachment *att =
        fb::provider()->attachDatabase(&st, name.toUtf8().constData(), dpb.length(), dpb.buffer());
    st.check("attach");
    m_impl->att = att;
    m_name = name;
    m_user = user;
    m_password = password;
}

void Database::create(const QString &name, const QString &user, const QString &password, int pageSize,
                      int dialect)
{
    if (isConnected())
        detach();
    Xpb dpb;
    fillCommon(dpb, user, password);
    dpb.num(isc_dpb_page_size, pageSize);
    dpb.num(isc_dpb_set_db_sql_dialect, dialect);
    dpb.str(isc_dpb_set_db_charset, QStringLiteral("WIN1252"));
    fb::Status st;
    Firebird::IAttachment *att =
        fb::provider()->createDatabase(&st, name.toUtf8().constData(), dpb.length(), dpb.buffer());
    st.check("create database");
    m_impl->att = att;
    m_name = name;
    m_user = user;
    m_password = password;
}

void Database::closeDependents()
{
    // Statements first: their handles belong to the attachment.
    for (Statement *s : std::set<Statement *>(m_impl->statements))
        s->forget();
    // Both loops run over copies of the sets rather than the live ones.
    for (Transaction *t : std::set<Transaction *>(m_impl->transactions))
        t->forget();
}

void Database::detach()
{
    if (!isConnected())
        return;
    closeDependents();
    fb::Status st;
    m_impl->att->detach(&st);
    // On failure the interface is released and the pointer cleared before raising, so the object
    // counts as disconnected either way.
    if (st.failed()) {
        m_impl->att->release();
        m_impl->att = nullptr;
        st.raise("detach");
    }
    m_impl->att = nullptr;
}

void Database::drop()
{
    if (!isConnected())
        return;
    closeDependents();
    fb::Status st;
    m_impl->att->dropDatabase(&st);
    st.check("drop database"); // still attached when the drop failed
    m_impl->att = nullptr;
}

} // namespace melvorn::db

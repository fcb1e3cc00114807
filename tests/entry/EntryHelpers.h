#pragma once

#include "dbutil/Database.h"
#include "entry/EntryPoints.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "host/DemoData.h"
#include "support/TempDatabase.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace melvorn::test {

// The first column of the first row as text, or "<no row>".
inline QString one(const QString &path, const QString &sql)
{
    db::Database db;
    db.attach(path, kUser, kPassword);
    db::Transaction tr(db);
    db::Statement st(tr, sql);
    st.execute();
    return st.fetch() ? st.field(0).asString() : QStringLiteral("<no row>");
}

// Attachments to the database other than the one that asks.
inline int attachments(const QString &path)
{
    return one(path, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> "
                                    "CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0"))
        .toInt();
}

// A small demo environment in `folder`.
inline demo::DemoEnvironment smallDemo(const QString &folder)
{
    demo::DemoSize small;
    small.employees = 3;
    small.listRows = 2;
    small.vehicles = 1;
    small.customers = 1;
    small.orders = 1;
    return demo::prepareDemo(folder, small, QDate(2024, 5, 15));
}

#ifdef MELVORN_LIBRARY
// An export of libmelvorn.so, loaded by file name as the host does.
inline entry::EntryPoint exportNamed(const char *name)
{
    static void *library = [] {
        void *h = dlopen(MELVORN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!h)
            ADD_FAILURE() << dlerror();
        return h;
    }();
    return library ? reinterpret_cast<entry::EntryPoint>(dlsym(library, name)) : nullptr;
}
#endif

} // namespace melvorn::test

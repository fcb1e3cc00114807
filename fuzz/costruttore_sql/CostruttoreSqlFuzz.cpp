// The query tool's statement builder over any field list.
//
// Input: UTF-8 lines. The first names the main table; each other is a row
// of the field list: its first character chooses the kind of row (field
// hidden or shown, joined table, link, lock), the rest is the name and,
// after a tab, the condition.
//
// Properties: building never throws; when every piece of SQL the user wrote
// is well formed on its own (conditions in brackets, CALC and EXTRACT items,
// links to a qualified field), the statement as the engine receives it is
// well formed too (each literal and quoted name closes, brackets pair up,
// no comment); each contains-condition's value is one literal of its own,
// whatever quotes it holds; no literal or quoted name appears that the
// user did not write (dates only turned month-first), other than the
// names of the list.

#include "FuzzCheck.h"
#include "SqlTesto.h"

#include "dbutil/TextRoutines.h"
#include "platform/Win1252.h"
#include "query/CostruttoreSql.h"

#include <QSet>

#include <algorithm>

namespace q = melvorn::query;
using melvorn::fuzz::analizzaSql;
using melvorn::fuzz::PezzoSql;

namespace {

QString comeLoRiceveIlMotore(const QString &s) { return melvorn::win1252::decode(melvorn::win1252::encode(s)); }

const int kMostra[] = {q::mostra::Nascosto,    q::mostra::Mostrato,    q::mostra::MostratoAltro,
                       q::mostra::Affiancato,  q::mostra::Collegamento, q::mostra::TestataLeft,
                       q::mostra::TestataRight, q::mostra::Blocco,      q::mostra::Mostrato};

const int kTipi[] = {q::tipo::Stringa, q::tipo::Intero, q::tipo::Data, q::tipo::Memo, q::tipo::Blob, q::tipo::Float};


struct Pezzi
{
    QSet<QString> letterali;
    QSet<QString> nomi;

    void aggiungi(const QString &sql)
    {
        for (const QString &s : {sql, sql.toUpper(), melvorn::dbutil::ConvertiDateSQL(sql)})
            for (const PezzoSql &p : analizzaSql(comeLoRiceveIlMotore(s)).pezzi)
                (p.tipo == PezzoSql::Tipo::Letterale ? letterali : nomi).insert(p.testo);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList linee = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split(QLatin1Char('\n'));
    const QString tabella = linee.first();
    std::vector<q::RigaCampo> righe;
    bool benScritte = true;
    Pezzi permessi;
    permessi.nomi << comeLoRiceveIlMotore(tabella) << QStringLiteral("Set");
    for (qsizetype i = 1; i < linee.size() && righe.size() < 64; ++i) {
        const QString &linea = linee[i];
        if (linea.isEmpty())
            continue;
        const int m = kMostra[linea[0].unicode() % std::size(kMostra)];
        const bool scelta = (linea[0].unicode() / std::size(kMostra)) % 2;
        const qsizetype tab = linea.indexOf(QLatin1Char('\t'));
        QString nome = tab < 0 ? linea.mid(1) : linea.mid(1, tab - 1);
        QString condizione = tab < 0 ? QString() : linea.mid(tab + 1);
        const QChar alias(u'A' + int(i % 6));
        if (q::mostra::Testata(m)) {
            // As the join dialog writes it: a table of the database and its alias.
            nome = nome + QStringLiteral(" = ") + alias;
            condizione = scelta && m == q::mostra::TestataLeft ? QStringLiteral("P") : QString();
            permessi.nomi << comeLoRiceveIlMotore(nome.left(nome.size() - 4));
        } else if (m == q::mostra::Collegamento) {
            nome = alias + QLatin1Char('.') + nome;
            if (condizione.contains(QLatin1Char('.'))) {
                benScritte = benScritte && analizzaSql(condizione).benFormata();
                permessi.aggiungi(condizione);
            } else {
                permessi.nomi << comeLoRiceveIlMotore(condizione);
            }
        } else {
            if (scelta)
                nome = alias + QLatin1Char('.') + nome;
            if (condizione.startsWith(QLatin1Char('(')) || condizione.contains(QLatin1String("CALC"), Qt::CaseInsensitive)
                || condizione.contains(QLatin1String("EXTRACT"), Qt::CaseInsensitive)) {
                benScritte = benScritte && analizzaSql(condizione).benFormata();
                permessi.aggiungi(condizione);
            }
            // CALC or EXTRACT inside another word leave a contains-condition.
            if (!condizione.isEmpty() && !condizione.startsWith(QLatin1Char('(')))
                permessi.letterali << comeLoRiceveIlMotore(QLatin1Char('%') + condizione + QLatin1Char('%'));
        }
        permessi.nomi << comeLoRiceveIlMotore(q::NomeQualificato(nome) ? nome.mid(2) : nome);
        righe.push_back({int(i), nome, m, condizione});
    }

    const q::TCostruttoreSql costruttore(tabella, [](const QString &nome) {
        return q::InfoCampo{kTipi[qHash(nome) % std::size(kTipi)], int(qHash(nome) % 400)};
    });
    const q::StatementQuery st = costruttore.Costruisci(righe);
    const auto a = analizzaSql(comeLoRiceveIlMotore(st.Righe.join(QLatin1Char('\n'))));
    if (!benScritte)
        return 0;
    if (!a.benFormata()) {
        for (const q::RigaCampo &r : righe)
            fprintf(stderr, "row %d [%s] [%s]\n", r.Mostra, qPrintable(r.Nome), qPrintable(r.Condizione));
        fprintf(stderr, "%s\n", qPrintable(st.Righe.join(QLatin1Char('\n')).replace(QChar(0), QLatin1Char('@'))));
    }
    FUZZ_CHECK(a.benFormata());
    for (const PezzoSql &p : a.pezzi)
        FUZZ_CHECK((p.tipo == PezzoSql::Tipo::Letterale ? permessi.letterali : permessi.nomi).contains(p.testo));
    // Each contains-condition is one literal of the statement.
    for (const q::RigaCampo &r : righe) {
        if (r.Condizione.isEmpty() || r.Condizione.startsWith(QLatin1Char('(')) || q::mostra::Testata(r.Mostra)
            || r.Mostra == q::mostra::Collegamento || r.Mostra == q::mostra::Blocco
            || r.Condizione.contains(QLatin1String("CALC"), Qt::CaseInsensitive)
            || r.Condizione.contains(QLatin1String("EXTRACT"), Qt::CaseInsensitive))
            continue;
        const QString atteso = comeLoRiceveIlMotore(QLatin1Char('%') + r.Condizione + QLatin1Char('%'));
        FUZZ_CHECK(std::any_of(a.pezzi.begin(), a.pezzi.end(), [&](const PezzoSql &p) {
            return p.tipo == PezzoSql::Tipo::Letterale && p.testo == atteso;
        }));
    }
    return 0;
}

/*
 * Builds printed pages as rows of two local tables: each new page adds a row to TESTATT and each
 * line a row to RIGHET, numbered by page and line. The constructor reads the rows per page,
 * prepares both tables and starts page 1 with its header. AggiungiRiga then places each line,
 * turning the page when its body is full and repeating the header. TerminaUltimaPagina pads the
 * last page, writes its footer and closes the tables, and must come last so that the report can
 * read them.
 */
#include "output/GenTabStForm.h"

#include "dbutil/WorkTables.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QDir>

namespace melvorn::output {
namespace {

const QString kIniStampa = QStringLiteral("c:\\windows\\quorvel.ini");

int LeggiRighePerPagina(const QString &Sezione)
{
    const IniFile ini(paths::toLocalPath(kIniStampa));
    bool ok = false;
    // A missing key gives "50"; " 60 " is trimmed to 60; text that is not a number gives 50.
    const QString testo = ini.readString(Sezione, QStringLiteral("RigheStampaQuery"), QStringLiteral("50"));
    const int righe = testo.trimmed().toInt(&ok);
    return ok ? righe : 50;
}

QString Cartella(const QString &DirectoryLavoro, const QString &Tabella)
{
    // For "RIGHET" the folder is the work folder plus "STAMPE\TEXT\RIGHET".
    return paths::joinPath(DirectoryLavoro, QStringLiteral("STAMPE\\TEXT\\") + Tabella);
}

} // namespace

TGenTabStForm::TGenTabStForm(const QStringList &Intestazione, bool NumeraPagine, const QString &Sezione,
                             const QString &DirectoryLavoro)
    : m_intestazione(Intestazione), m_numeraPagine(NumeraPagine), m_sezione(Sezione),
      m_directoryLavoro(DirectoryLavoro), m_caption(QStringLiteral("Query Clienti - Ditta: ") + Sezione),
      m_testatT(Cartella(DirectoryLavoro, QStringLiteral("TESTATT")), QStringLiteral("TESTATT.DB")),
      m_righeT(Cartella(DirectoryLavoro, QStringLiteral("RIGHET")), QStringLiteral("RIGHET.DB"))
{
    // Padded to five, so that the header rule (index 4) and column titles (index 3) can always be
    // read.
    while (m_intestazione.size() < 5)
        m_intestazione << QString();
    try {
        m_righePerPagina = LeggiRighePerPagina(Sezione);
    } catch (const IniFileError &e) {
        // INI errors reach the caller as ErroreTestoStampa.
        throw ErroreTestoStampa(QString::fromUtf8(e.what()));
    }
    // Fewer rows would leave no room for a line after the header and footer.
    m_righePerPagina = std::max(m_righePerPagina, m_numeraPagine ? 8 : 6);
    try {
        Prepara(m_testatT, &TGenTabStForm::CreaTestatT);
        Prepara(m_righeT, &TGenTabStForm::CreaRigheT);
    } catch (const db::LocalTableError &e) {
        throw ErroreTestoStampa(QStringLiteral("Impossibile preparare le tabelle di stampa:\r\n") + e.message());
    }
    AggiungiPagina();
    // Only the first five lines form the header, even when more were given.
    for (const QString &riga : std::as_const(m_intestazione).mid(0, 5))
        AggiungiRiga(riga);
}

TGenTabStForm::~TGenTabStForm() = default;

void TGenTabStForm::Prepara(db::LocalTable &Tabella, void (TGenTabStForm::*Crea)())
{
    const QString cartella = paths::toLocalPath(Tabella.databaseName());
    // mkpath also makes missing parent folders; a folder already there counts as success.
    if (!QDir().mkpath(cartella))
        throw ErroreTestoStampa(QStringLiteral("Impossibile creare la cartella di stampa:\r\n") + cartella);
    // Filled while held exclusively: the pages take the tables' names whole
    // when they close, and a run that stops before leaves the earlier ones
    // (or empty ones, on a name that had none).
    if (dbutil::StatoTabella(Tabella) != dbutil::StatoEsisteLibera)
        (this->*Crea)();
}

void TGenTabStForm::CreaTestatT()
{
    m_testatT.createTableExclusive({{QStringLiteral("NumeroPagina"), db::FieldKind::SmallInt, 0}}, 1);
}

void TGenTabStForm::CreaRigheT()
{
    m_righeT.createTableExclusive({{QStringLiteral("NumeroPagina"), db::FieldKind::SmallInt, 0},
                          {QStringLiteral("NumeroRiga"), db::FieldKind::Float, 0},
                          {QStringLiteral("TipoRiga"), db::FieldKind::SmallInt, 0},
                          {QStringLiteral("Descrizione"), db::FieldKind::String, LunghezzaRigaTesto}},
                         2);
}

QString TGenTabStForm::PosizioneTestatT() const
{
    return m_testatT.databaseName() + QLatin1Char('\\') + m_testatT.tableName();
}

QString TGenTabStForm::PosizioneRigheT() const
{
    return m_righeT.databaseName() + QLatin1Char('\\') + m_righeT.tableName();
}

void TGenTabStForm::Scrivi(const QString &Testo)
{
    ++m_riga;
    // TipoRiga is written null; NumeroRiga is stored as a float.
    m_righeT.appendRow({db::Value(m_pagina), db::Value(double(m_riga)), db::Value(),
                        db::Value(Testo.left(LunghezzaRigaTesto))});
}

QString TGenTabStForm::Piede() const
{
    return QStringLiteral("Pagina N° ") + QString::number(m_pagina);
}

void TGenTabStForm::AggiungiRiga(const QString &Testo)
{
    const int riserva = m_numeraPagine ? 2 : 0;
    // Header lines count in m_riga too; at 50 rows with page numbers, text goes in until 48 rows
    // are used, leaving two for the footer.
    if (m_riga < m_righePerPagina - riserva) {
        Scrivi(Testo);
        return;
    }
    // The rule and footer go only when exactly two rows remain; otherwise the page turns without
    // them.
    if (riserva == 2 && m_riga == m_righePerPagina - 2) {
        Scrivi(m_intestazione[4]);
        Scrivi(Piede());
    }
    AggiungiPagina();
    // The new page restarts its count and repeats the five header lines before the text, so every
    // page opens with its header.
    m_riga = 0;
    for (int i = 0; i < 5; ++i)
        Scrivi(m_intestazione[i]);
    Scrivi(Testo);
}

void TGenTabStForm::AggiungiPagina()
{
    // Checked before the increment, so the page number never passes 32767.
    if (m_pagina >= MassimoPagineTesto)
        throw ErroreTestoStampa(QStringLiteral("La stampa supera le %1 pagine: restringere la query e riprovare.")
                                    .arg(QLocale(QLocale::Italian).toString(MassimoPagineTesto)));
    ++m_pagina;
    m_testatT.appendRow({db::Value(m_pagina)});
}

void TGenTabStForm::TerminaUltimaPagina()
{
    const int riserva = m_numeraPagine ? 2 : 0;
    QString riempitivo = m_intestazione[3];
    // The filler keeps the bars of the column titles and blanks the rest: "|Nome |Città|" becomes
    // "|     |     |".
    for (QChar &c : riempitivo)
        if (c != QLatin1Char('|'))
            c = QLatin1Char(' ');
    for (int libere = m_righePerPagina - m_riga - riserva; libere > 0; --libere)
        Scrivi(riempitivo);
    // After filling, m_riga is the rows per page minus the two reserved, so the footer fits when
    // pages are numbered.
    if (m_numeraPagine && m_righePerPagina - m_riga >= 2) {
        Scrivi(m_intestazione[4]);
        Scrivi(Piede());
    }
    try {
        // Closing writes the tables out; a failure comes back as ErroreTestoStampa.
        m_testatT.close();
        m_righeT.close();
    } catch (const db::LocalTableError &e) {
        throw ErroreTestoStampa(QStringLiteral("Impossibile scrivere le tabelle di stampa:\r\n") + e.message());
    }
}

} // namespace melvorn::output

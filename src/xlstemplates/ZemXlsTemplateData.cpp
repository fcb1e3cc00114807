/*
 * Maps a ZEMXLSTEMPLATE row onto TZemXlsTemplateData by column position, with the anonymous enum
 * naming each position in the switches. Verifica checks that the file path is set and that the
 * database's code page can hold it. The access class adds a constructor for new records and a
 * lookup of all templates by file path, which the conflict checks on worksheet names use.
 */
#include "xlstemplates/ZemXlsTemplateData.h"

#include "platform/Win1252.h"
#include "xlstemplates/XlsTemplateError.h"

#include <QDateTime>

namespace melvorn::xlstemplates {

namespace {

// The enumerators must follow the order of Colonne(): cID is 0 and cCampoConNomeSheet is 13,
// matching the fourteen names there.
enum Colonna {
    cID, cNomeTemplate, cDataOraCreazione, cPercorsoENomeFile, cTipo, cAttivo, cNomeTabellaFB,
    cTabellaConIdChiavePrimaria, cNomeCampoIdChiavePrimaria, cNomeGeneratoreAppoggio, cRigaInizioDati,
    cColonnaControlloFineDati, cCampoConNomeFile, cCampoConNomeSheet
};

} // namespace

const QStringList &TZemXlsTemplateData::Colonne()
{
    static const QStringList colonne{
        QStringLiteral("ID"), QStringLiteral("NOMETEMPLATE"), QStringLiteral("DATAORACREAZIONE"),
        QStringLiteral("PERCORSOENOMEFILE"), QStringLiteral("TIPO"), QStringLiteral("ATTIVO"),
        QStringLiteral("NOMETABELLAFB"), QStringLiteral("TABELLACONIDCHIAVEPRIMARIA"),
        QStringLiteral("NOMECAMPOIDCHIAVEPRIMARIA"), QStringLiteral("NOMEGENERATOREAPPOGGIO"),
        QStringLiteral("RIGAINIZIODATI"), QStringLiteral("COLONNACONTROLLOFINEDATI"),
        QStringLiteral("CAMPOCONNOMEFILE"), QStringLiteral("CAMPOCONNOMESHEET")};
    return colonne;
}

// Keyed by the names in Colonne(); a column missing here has no caption entry.
const QHash<QString, QString> &TZemXlsTemplateData::Titoli()
{
    static const QHash<QString, QString> titoli{
        {QStringLiteral("ID"), QStringLiteral("ID")},
        {QStringLiteral("NOMETEMPLATE"), QStringLiteral("Nome template")},
        {QStringLiteral("DATAORACREAZIONE"), QStringLiteral("Data-ora creazione")},
        {QStringLiteral("PERCORSOENOMEFILE"), QStringLiteral("Percorso e nome file")},
        {QStringLiteral("TIPO"), QStringLiteral("Tipo")},
        {QStringLiteral("ATTIVO"), QStringLiteral("Attivo")},
        {QStringLiteral("NOMETABELLAFB"), QStringLiteral("Nome tabella FB")},
        {QStringLiteral("TABELLACONIDCHIAVEPRIMARIA"), QStringLiteral("Tabella con ID chiave primaria")},
        {QStringLiteral("NOMECAMPOIDCHIAVEPRIMARIA"), QStringLiteral("Nome campo ID chiave primaria")},
        {QStringLiteral("NOMEGENERATOREAPPOGGIO"), QStringLiteral("Nome generatore appoggio")},
        {QStringLiteral("RIGAINIZIODATI"), QStringLiteral("Riga inizio dati")},
        {QStringLiteral("COLONNACONTROLLOFINEDATI"), QStringLiteral("Colonna controllo fine dati")},
        {QStringLiteral("CAMPOCONNOMEFILE"), QStringLiteral("Campo con nome file")},
        {QStringLiteral("CAMPOCONNOMESHEET"), QStringLiteral("Campo con nome sheet")},
    };
    return titoli;
}

// An empty path is refused before the encoding test. Otherwise win1252::unencodable returns the
// characters the code page lacks, and a non-empty result is shown next to the full path.
void TZemXlsTemplateData::Verifica() const
{
    if (m_percorsoENomeFile.isEmpty())
        throw XlsTemplateError(QStringLiteral("Percorso e nome file non impostato"));
    // The database's code page would keep "?" in their place: another file.
    const QString fuori = win1252::unencodable(m_percorsoENomeFile);
    if (!fuori.isEmpty())
        throw XlsTemplateError(QStringLiteral("Il percorso \"%1\" contiene caratteri che il database non può "
                                              "memorizzare: %2")
                                   .arg(m_percorsoENomeFile, fuori));
}

// ATTIVO and TABELLACONIDCHIAVEPRIMARIA are written as plain integers, so 0 stays 0, while a
// RigaInizioDati of 0 becomes NULL. DataOraCreazione goes out as NULL when its date is not valid.
// Example: an empty m_tipo and a RigaInizioDati of 0 both go out as NULL.
db::Value TZemXlsTemplateData::ValoreColonna(int Colonna) const
{
    switch (Colonna) {
    case cID: return interoONull(ID);
    case cNomeTemplate: return testoONull(m_nomeTemplate);
    case cDataOraCreazione: return istanteONull(DataOraCreazione);
    case cPercorsoENomeFile: return testoONull(m_percorsoENomeFile);
    case cTipo: return testoONull(m_tipo);
    case cAttivo: return Attivo;
    case cNomeTabellaFB: return testoONull(m_nomeTabellaFB);
    case cTabellaConIdChiavePrimaria: return TabellaConIdChiavePrimaria;
    case cNomeCampoIdChiavePrimaria: return testoONull(m_nomeCampoIdChiavePrimaria);
    case cNomeGeneratoreAppoggio: return testoONull(m_nomeGeneratoreAppoggio);
    case cRigaInizioDati: return interoONull(RigaInizioDati);
    case cColonnaControlloFineDati: return testoONull(m_colonnaControlloFineDati);
    case cCampoConNomeFile: return testoONull(m_campoConNomeFile);
    case cCampoConNomeSheet: return testoONull(m_campoConNomeSheet);
    default: return {};
    }
}

// Text columns pass through their setters, while integers and the timestamp are assigned directly.
// NULL reads back as 0, empty, or no time.
void TZemXlsTemplateData::ImpostaColonna(int Colonna, const db::Value &v)
{
    switch (Colonna) {
    case cID: ID = intero(v); break;
    case cNomeTemplate: SetNomeTemplate(testo(v)); break;
    case cDataOraCreazione: DataOraCreazione = istante(v); break;
    case cPercorsoENomeFile: SetPercorsoENomeFile(testo(v)); break;
    case cTipo: SetTipo(testo(v)); break;
    case cAttivo: Attivo = intero(v); break;
    case cNomeTabellaFB: SetNomeTabellaFB(testo(v)); break;
    case cTabellaConIdChiavePrimaria: TabellaConIdChiavePrimaria = intero(v); break;
    case cNomeCampoIdChiavePrimaria: SetNomeCampoIdChiavePrimaria(testo(v)); break;
    case cNomeGeneratoreAppoggio: SetNomeGeneratoreAppoggio(testo(v)); break;
    case cRigaInizioDati: RigaInizioDati = intero(v); break;
    case cColonnaControlloFineDati: SetColonnaControlloFineDati(testo(v)); break;
    case cCampoConNomeFile: SetCampoConNomeFile(testo(v)); break;
    case cCampoConNomeSheet: SetCampoConNomeSheet(testo(v)); break;
    default: break;
    }
}

// Besides the table and its ID generator, the base gets PERCORSOENOMEFILE, the column the per-file
// lists go by.
TZemXlsTemplateDataAccess::TZemXlsTemplateDataAccess(db::Transaction &Transaction)
    : TAccessoTabella(Transaction, QStringLiteral("ZEMXLSTEMPLATE"), QStringLiteral("IDZEMXLSTEMPLATECOUNTER"),
                      QStringLiteral("PERCORSOENOMEFILE"))
{
}

// Only ID and the creation time are set here; the time is that of this call, not of the save.
TZemXlsTemplateData TZemXlsTemplateDataAccess::NuovoRecord()
{
    TZemXlsTemplateData r;
    r.ID = NuovoID();
    r.DataOraCreazione = db::Timestamp::fromDateTime(QDateTime::currentDateTime());
    return r;
}

// The list includes the template being checked when it is stored with that path, and callers skip
// it by ID.
bool TZemXlsTemplateDataAccess::CaricaPerFile(const QString &PercorsoENomeFile, TZemXlsTemplateDataList &Lista)
{
    return CaricaElenco(PercorsoENomeFile, Lista);
}

} // namespace melvorn::xlstemplates

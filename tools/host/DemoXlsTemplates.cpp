/*
 * Writes four demo spreadsheet import templates in one transaction, then the layouts of the three
 * grids of the template window. templates() supplies each template as a plain record. Each
 * template row is saved first, and the ID read from it afterwards becomes IdTemplate of the
 * worksheet and field rows that follow. Creation times count back from the given day, so the
 * templates' ages stay fixed relative to it. The grid layouts are written after the commit.
 */
#include "host/DemoFeatures.h"
#include "host/DemoLayout.h"

#include "dbutil/Database.h"
#include "dbutil/Transaction.h"
#include "xlstemplates/ZemXlsFieldData.h"
#include "xlstemplates/ZemXlsTemplateData.h"
#include "xlstemplates/ZemXlsWorkSheetsData.h"

#include <QDateTime>

#include <tuple>
#include <vector>

namespace melvorn::demo {

namespace {

using xlstemplates::TZemXlsFieldData;
using xlstemplates::TZemXlsTemplateData;
using xlstemplates::TZemXlsWorkSheetsData;

// One demo template: the values of its template row, its worksheet names and its column-to-field
// mappings.
struct Template
{
    // Name and path are read as UTF-8, table and field names as Latin-1.
    const char *nome;
    // Both price list templates point at kListino.
    const char *file;
    // Saved as 1 or 0.
    bool attivo;
    const char *tabella;
    // A nonempty key also sets TabellaConIdChiavePrimaria to 1.
    const char *chiave; // empty: the table has no ID key
    // Empty, together with the key, in the customer template.
    const char *generatore;
    int rigaInizio;
    const char *colonnaFine;
    const char *campoFile;
    const char *campoSheet;
    // One worksheet row is saved per name; the customer template has none.
    std::vector<const char *> worksheets;
    // column, target field, field kind, duplicate check
    std::vector<std::tuple<const char *, const char *, const char *, bool>> field;
    // Days before today for the creation time; 40 gives today minus 40 days at 09:30.
    int giorniFa;
};

const char *const kListino = "/srv/import/fornitori/listino_fornitori.xlsx";

// Built anew on each call; the order here is the order in which the rows are saved.
std::vector<Template> templates()
{
    // The last template has no key, generator, worksheets or fields, so only its template row is
    // written.
    return {
        {"Listino fornitori", kListino, true, "LISTINI_FORNITORI", "ID", "ID_LISTINI_FORNITORI_COUNTER", 3, "A",
         "FILE_ORIGINE", "FOGLIO_ORIGINE", {"Listino", "Promozioni"},
         {{"A", "CODICE_ARTICOLO", "STRINGA", true},
          {"B", "DESCRIZIONE", "STRINGA", false},
          {"C", "UNITA_MISURA", "STRINGA", false},
          {"D", "PREZZO", "NUMERO", false},
          {"E", "SCONTO", "NUMERO", false},
          {"F", "DATA_VALIDITA", "DATA", false}},
         40},
        {"Listino fornitori 2023", kListino, false, "LISTINI_FORNITORI", "ID", "ID_LISTINI_FORNITORI_COUNTER", 2, "A",
         "FILE_ORIGINE", "", {"Listino 2023"},
         {{"A", "CODICE_ARTICOLO", "STRINGA", true}, {"B", "DESCRIZIONE", "STRINGA", false}, {"C", "PREZZO", "NUMERO", false}},
         400},
        {"Ordini web", "/srv/import/ordini/ordini_web.xlsx", true, "ORDINI_WEB", "ID", "ID_ORDINI_WEB_COUNTER", 2, "B",
         "", "", {"Ordini"},
         {{"A", "NUMERO_ORDINE", "STRINGA", true},
          {"B", "DATA_ORDINE", "DATA", false},
          {"C", "CODICE_CLIENTE", "STRINGA", false},
          {"D", "TOTALE", "NUMERO", false}},
         12},
        {"Anagrafica clienti", "/srv/import/clienti/clienti.xls", false, "CLIENTI_IMPORT", "", "", 2, "A", "", "", {},
         {}, 2},
    };
}

} // namespace

// The template rows go in through tr and are committed once after the loop; the grid layouts then
// go through db directly.
void fillDemoXlsTemplates(db::Database &db, const QDate &today)
{
    db::Transaction tr(db);
    db::TransactionGuard guard(tr);
    xlstemplates::TZemXlsTemplateDataAccess templateAccess(tr);
    xlstemplates::TZemXlsWorkSheetsDataAccess worksheetAccess(tr);
    xlstemplates::TZemXlsFieldDataAccess fieldAccess(tr);
    for (const Template &t : templates()) {
        TZemXlsTemplateData r;
        r.SetNomeTemplate(QString::fromUtf8(t.nome));
        // Today minus giorniFa days at 09:30; for giorniFa 12 that is twelve days earlier at half
        // past nine.
        r.DataOraCreazione = db::Timestamp::fromDateTime(QDateTime(today.addDays(-t.giorniFa), QTime(9, 30)));
        r.SetPercorsoENomeFile(QString::fromUtf8(t.file));
        r.SetTipo(QStringLiteral("X"));
        r.Attivo = t.attivo ? 1 : 0;
        r.SetNomeTabellaFB(QString::fromLatin1(t.tabella));
        // *t.chiave tests the first character: "ID" gives 1, and the customer template's empty key
        // gives 0.
        r.TabellaConIdChiavePrimaria = *t.chiave ? 1 : 0;
        r.SetNomeCampoIdChiavePrimaria(QString::fromLatin1(t.chiave));
        r.SetNomeGeneratoreAppoggio(QString::fromLatin1(t.generatore));
        r.RigaInizioDati = t.rigaInizio;
        r.SetColonnaControlloFineDati(QString::fromLatin1(t.colonnaFine));
        r.SetCampoConNomeFile(QString::fromLatin1(t.campoFile));
        r.SetCampoConNomeSheet(QString::fromLatin1(t.campoSheet));
        templateAccess.Salva(r);
        for (const char *nome : t.worksheets) {
            TZemXlsWorkSheetsData w;
            // r.ID is read after Salva and ties each worksheet to its template.
            w.IdTemplate = r.ID;
            w.NomeWorkSheet = QString::fromUtf8(nome);
            worksheetAccess.Salva(w);
        }
        for (const auto &[colonna, campo, tipo, duplicazione] : t.field) {
            TZemXlsFieldData f;
            f.IdTemplate = r.ID;
            f.ColonnaAbbinataAlCampo = QString::fromLatin1(colonna);
            f.CampoCollegato = QString::fromLatin1(campo);
            f.TipoCampo = QString::fromLatin1(tipo);
            f.ControlloDuplicaz = duplicazione ? 1 : 0;
            // Only the CODICE_ARTICOLO fields, present in both price list templates, get check
            // cell A1 with value LISTINO.
            if (f.CampoCollegato == QLatin1String("CODICE_ARTICOLO")) {
                // The file's heading says which supplier's list it is.
                f.CellaVerifica = QStringLiteral("A1");
                f.ValoreVerifica = QStringLiteral("LISTINO");
            }
            fieldAccess.Salva(f);
        }
    }
    guard.commit();

    // The template window's grids: templates, worksheets, fields.
    seedGridLayout(db, 7, QStringLiteral("SELECT * FROM ZEMXLSTEMPLATE"),
                   {
                       {"ID", "Numero", 55},
                       {"NOMETEMPLATE", "Nome template", 170},
                       {"ATTIVO", "Attivo", 45},
                       {"PERCORSOENOMEFILE", "Percorso e nome file", 290},
                       {"NOMETABELLAFB", "Tabella FB", 130},
                       {"DATAORACREAZIONE", "Creato il", 145},
                       {"TIPO", "Tipo", 35},
                       {"RIGAINIZIODATI", "Riga inizio", 70},
                       {"COLONNACONTROLLOFINEDATI", "Col. fine dati", 85},
                       {"TABELLACONIDCHIAVEPRIMARIA", "Con ID", 50},
                       {"NOMECAMPOIDCHIAVEPRIMARIA", "Campo ID", 80},
                       {"NOMEGENERATOREAPPOGGIO", "Generatore appoggio", 200},
                       {"CAMPOCONNOMEFILE", "Campo con nome file", 130},
                       {"CAMPOCONNOMESHEET", "Campo con nome sheet", 130},
                   });
    seedGridLayout(db, 8, QStringLiteral("SELECT * FROM ZEMXLSWORKSHEETS"),
                   {
                       {"ID", "Numero", 55},
                       {"IDTEMPLATE", "ID template", 75},
                       {"NOMEWORKSHEET", "Nome worksheet", 220},
                   });
    // The field grid shows the check cell and value that were set for CODICE_ARTICOLO above.
    seedGridLayout(db, 9, QStringLiteral("SELECT * FROM ZEMXLSFIELD"),
                   {
                       {"ID", "Numero", 55},
                       {"IDTEMPLATE", "ID template", 75},
                       {"COLONNAABBINATAALCAMPO", "Colonna", 55},
                       {"CAMPOCOLLEGATO", "Campo collegato", 140},
                       {"TIPOCAMPO", "Tipo campo", 75},
                       {"CELLAVERIFICA", "Cella verifica", 85},
                       {"VALOREVERIFICA", "Valore verifica", 100},
                       {"CONTROLLODUPLICAZ", "Controllo duplicaz.", 110},
                   });
}

} // namespace melvorn::demo

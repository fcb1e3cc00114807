#include "host/DemoFeatures.h"
#include "host/DemoLayout.h"

#include "labels/ZemListaForm.h"
#include "platform/ScritturaFile.h"
#include "platform/Win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <span>
#include <stdexcept>

namespace melvorn::demo {

namespace {

// A pallet label (ZPL, Windows-1252 code page): description, article,
// lot, quantity and expiry, the EAN-13 barcode and the row's ID.
const char *const kZemLista[] = {
    "^XA",
    "^CI27",
    "^PW812^LL406",
    "^FO30,30^A0N,42,42^FD<DATO2>^FS",
    "^FO30,90^A0N,30,30^FDArticolo <DATO1>   Lotto <DATO3>^FS",
    "^FO30,135^A0N,30,30^FDQuantità <DATO4>   Scadenza <DATO5>^FS",
    "^FO30,190^BY3^BEN,110,Y,N^FD<DATO6>^FS",
    "^FO650,30^A0N,24,24^FDID <ID>^FS",
    "^XZ",
};

// A shelf label for any table with a code and a description (vehicles,
// justification codes): the code as a Code 128 barcode.
const char *const kZemLabelTerm[] = {
    "^XA",
    "^CI27",
    "^PW812^LL203",
    "^FO30,25^A0N,36,36^FD<DESCRIZIONE>^FS",
    "^FO30,75^BY2^BCN,80,Y,N,N^FD<CODICE>^FS",
    "^XZ",
};

// Windows-1252 lines ended by CR LF; a template of the user's stays.
void scriviModello(const QString &percorso, std::span<const char *const> righe)
{
    if (QFileInfo::exists(percorso))
        return;
    QByteArray testo;
    for (const char *riga : righe)
        testo += win1252::encode(QString::fromUtf8(riga)) + "\r\n";
    file::scriviIntero(percorso, testo);
}

} // namespace

void seedLabelsLayouts(db::Database &db)
{
    // The list rows hold an article, its description, lot, quantity,
    // expiry date and EAN code (see fillDemoData).
    seedGridLayout(db, labels::TZemListaForm::SituazioneGriglia, QStringLiteral("SELECT * FROM ZEMLISTA"),
                   {
                       {"ID", "Numero", 55},
                       {"DATO1", "Articolo", 90},
                       {"DATO2", "Descrizione", 200},
                       {"DATO3", "Lotto", 90},
                       {"DATO4", "Quantità", 65},
                       {"DATO5", "Scadenza", 80},
                       {"DATO6", "Codice EAN", 115},
                   });
}

void writeLabelTemplates(const QString &reportDir)
{
    QDir().mkpath(reportDir);
    scriviModello(reportDir + QStringLiteral("/ZemLista.txt"), kZemLista);
    scriviModello(reportDir + QStringLiteral("/ZemLabelTerm.txt"), kZemLabelTerm);
}

} // namespace melvorn::demo

// The report library's reading of a request, in both its forms: the XML
// document our label window writes and the hand-made text of older callers.
//
// Input: a first byte choosing the test, then UTF-8. An even byte gives
// the rest as a request text. An odd one gives the fields of a request
// (layout, title, select, separated by bytes 0x01; the byte's bits the
// flags), written as the label window writes it, and, when no field holds
// a '<', as a hand-made request.
//
// Properties: reading never throws; it accepts exactly when it gives no
// reason, and what it accepts names a layout, asks for exactly one of the
// preview and the designer, and has a select for the preview; a written
// request reads back field for field, and is refused only for what it
// lacks.

#include "FuzzCheck.h"

#include "RichiestaTorb.h"

#include "labels/RichiestaReport.h"

#include <QStringList>

namespace {

bool accetta(const QString &testo, torb::RichiestaTorb &r)
{
    QString errore;
    const bool ok = torb::LeggiRichiesta(testo, r, errore);
    FUZZ_CHECK(ok == errore.isEmpty());
    FUZZ_CHECK(ok || errore.startsWith(QLatin1String("Richiesta di stampa non valida: ")));
    if (ok) {
        FUZZ_CHECK(!r.NomeReport.trimmed().isEmpty());
        FUZZ_CHECK(r.AnteprimaDiretta != r.EditaReportDiretto);
        FUZZ_CHECK(!r.AnteprimaDiretta || !r.SQLStampa.trimmed().isEmpty());
    }
    return ok;
}

void confronta(const torb::RichiestaTorb &letta, const melvorn::labels::TRichiestaReport &scritta)
{
    FUZZ_CHECK(letta.NomeReport == scritta.NomeReport);
    FUZZ_CHECK(letta.TitoloStampa == scritta.TitoloStampa);
    FUZZ_CHECK(letta.SQLStampa == scritta.SQLStampa);
    FUZZ_CHECK(letta.NascondiOpzioniPrint == scritta.NascondiOpzioniPrint);
    FUZZ_CHECK(letta.EditaReportDiretto == scritta.EditaReportDiretto);
    FUZZ_CHECK(letta.AnteprimaDiretta == !scritta.EditaReportDiretto);
}

QString aMano(const melvorn::labels::TRichiestaReport &r)
{
    QString t = QStringLiteral("<KVTForm>\r\n<NomeReport>") + r.NomeReport + QStringLiteral("</NomeReport>\r\n<TitoloStampa>")
        + r.TitoloStampa + QStringLiteral("</TitoloStampa>\r\n");
    if (r.NascondiOpzioniPrint)
        t += QStringLiteral("<NascondiOpzioniPrint>1</NascondiOpzioniPrint>\r\n");
    t += QStringLiteral("<SQLStampa>") + r.SQLStampa + QStringLiteral("</SQLStampa>\r\n");
    t += r.EditaReportDiretto ? QStringLiteral("<EditaReportDiretto>1</EditaReportDiretto>")
                              : QStringLiteral("<AnteprimaDiretta>1</AnteprimaDiretta>");
    return t + QStringLiteral("\r\n</KVTForm>\r\n");
}

// XML holds no other control character, not even as a reference; the
// label window's requests (a layout's path, a fixed title and select)
// never have one.
QString scrivibile(QString s)
{
    s.removeIf([](QChar c) {
        return (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF;
    });
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QString resto = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    torb::RichiestaTorb letta;
    if (data[0] % 2 == 0) {
        accetta(resto, letta);
        return 0;
    }
    const QStringList campi = resto.split(QChar(1));
    melvorn::labels::TRichiestaReport r;
    r.NomeReport = scrivibile(campi.value(0));
    r.TitoloStampa = scrivibile(campi.value(1));
    r.SQLStampa = scrivibile(campi.value(2));
    r.NascondiOpzioniPrint = data[0] & 2;
    r.EditaReportDiretto = data[0] & 4;
    const bool servibile = !r.NomeReport.trimmed().isEmpty() && (r.EditaReportDiretto || !r.SQLStampa.trimmed().isEmpty());

    FUZZ_CHECK(accetta(QString::fromUtf8(r.ComeXML()), letta) == servibile);
    if (servibile)
        confronta(letta, r);
    if (!(r.NomeReport + r.TitoloStampa + r.SQLStampa).contains(QLatin1Char('<'))) {
        torb::RichiestaTorb manuale;
        FUZZ_CHECK(accetta(aMano(r), manuale) == servibile);
        if (servibile)
            confronta(manuale, r);
    }
    return 0;
}

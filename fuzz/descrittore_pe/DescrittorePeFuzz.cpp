// The report descriptors (".rpt") of our second print engine, as a file of
// any bytes may stand where one is expected.
//
// Input: the file's bytes.
//
// Properties: reading never throws; a descriptor read is written back in
// its plain form and reads the same; a text report reads two tables and
// shows no formula, a chart one table and its four titles; the same bytes
// past the size a descriptor can have are no descriptor.

#include "FuzzCheck.h"

#include "output/pe/PeReport.h"

#include <QFile>
#include <QTemporaryDir>

namespace pe = melvorn::pe;

namespace {

const char *const kNomi[] = {"Barre", "BarreOrizzontali", "Pila", "PilaOrizzontale", "Percentuali",
                             "PercentualiOrizzontali", "Linee", "LineeOrizzontali", "Area", "AreaOrizzontale",
                             "Torta", "TorteDimensioneFissa", "TorteDimensioneProporzionale"};

std::optional<pe::ReportDescriptor> leggi(const QByteArray &bytes)
{
    static QTemporaryDir cartella;
    const QString file = cartella.filePath(QStringLiteral("report.rpt"));
    QFile out(file);
    FUZZ_CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(out.write(bytes) == bytes.size());
    out.close();
    return pe::readDescriptor(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<pe::ReportDescriptor> d = leggi(bytes);
    if (d) {
        FUZZ_CHECK(d->tableCount() == (d->kind == pe::ReportKind::Text ? 2 : 1));
        FUZZ_CHECK(d->formulaNames().size() == (d->kind == pe::ReportKind::Text ? 0 : 4));
        QByteArray piano = "[Report]\r\nFormato=melvorn-pe 1\r\n";
        piano += d->kind == pe::ReportKind::Text ? "Tipo=Testo\r\n" : "Tipo=Grafico\r\nGrafico=";
        if (d->kind == pe::ReportKind::Chart)
            piano += QByteArray(kNomi[int(d->chart)]) + "\r\n";
        const std::optional<pe::ReportDescriptor> r = leggi(piano);
        FUZZ_CHECK(r && r->kind == d->kind && (d->kind == pe::ReportKind::Text || r->chart == d->chart));
    }
    if (size > 0 && size < 4096) {
        QByteArray grande = bytes;
        grande += '\n' + QByteArray(64 * 1024, ';');
        FUZZ_CHECK(!leggi(grande));
    }
    return 0;
}

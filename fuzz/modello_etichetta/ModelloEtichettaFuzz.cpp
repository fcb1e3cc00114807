// The label template filler and the reading of a template file.
//
// Input: UTF-8 pieces separated by bytes 0x01: the template's text, then
// pairs of placeholder name and value.
//
// Properties: filling gives what a plain left-to-right reading gives (at
// each '<' the first placeholder of the list that stands there becomes its
// value, anything else is copied); a value is never scanned again, so
// values that hold placeholders come out as they stand; a template without
// placeholders is unchanged. The template's lines, written as a file and
// read back, give its text with every line ended by CR LF.

#include "FuzzCheck.h"

#include "labels/ModelloEtichetta.h"
#include "platform/Win1252.h"

#include <QFile>
#include <QTemporaryDir>

namespace lab = melvorn::labels;

namespace {

// The plain reading the filler must agree with.
QString riempi(const QString &t, const std::vector<lab::Segnaposto> &valori)
{
    QString out;
    qsizetype i = 0;
    while (i < t.size()) {
        const lab::Segnaposto *trovato = nullptr;
        if (t[i] == QLatin1Char('<'))
            for (const lab::Segnaposto &s : valori)
                if (t.mid(i, s.Nome.size() + 2) == QLatin1Char('<') + s.Nome + QLatin1Char('>')) {
                    trovato = &s;
                    break;
                }
        if (trovato) {
            out += trovato->Valore;
            i += trovato->Nome.size() + 2;
        } else {
            out += t[i++];
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList pezzi = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split(QChar(1));
    const QString modello = pezzi.first();
    std::vector<lab::Segnaposto> valori;
    for (qsizetype i = 1; i + 1 < pezzi.size(); i += 2)
        valori.push_back({pezzi[i], pezzi[i + 1]});

    const QString riempito = lab::RiempiModello(modello, valori);
    FUZZ_CHECK(riempito == riempi(modello, valori));
    FUZZ_CHECK(lab::RiempiModello(modello, {}) == modello);
    // Values made of placeholders stay as they stand.
    std::vector<lab::Segnaposto> ricorsivi;
    for (const lab::Segnaposto &s : valori)
        ricorsivi.push_back({s.Nome, QLatin1Char('<') + s.Nome + QLatin1Char('>')});
    FUZZ_CHECK(lab::RiempiModello(modello, ricorsivi) == modello);

    // The file as a template is kept: Windows-1252, any line ends.
    static QTemporaryDir cartella;
    const QString file = cartella.filePath(QStringLiteral("modello.prn"));
    const QByteArray byte = melvorn::win1252::encode(modello);
    {
        QFile f(file);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(byte) == byte.size());
    }
    const QStringList righe = lab::CaricaRigheModello(file);
    QString atteso = melvorn::win1252::decode(byte);
    atteso.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!atteso.isEmpty() && !atteso.endsWith(QLatin1Char('\n')))
        atteso += QLatin1Char('\n');
    atteso.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    FUZZ_CHECK(lab::TestoModello(righe) == atteso);
    for (const QString &r : righe)
        FUZZ_CHECK(!r.contains(QLatin1Char('\r')) && !r.contains(QLatin1Char('\n')));
    return 0;
}

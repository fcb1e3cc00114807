// The expression compiler of the list print engine.
//
// Input: a first byte choosing the test. An even byte gives the rest
// (UTF-8) as an expression's text. An odd one gives the bytes from which
// an expression is built together with the value it must have: texts in
// either quote, whole numbers, defined fields, True and False, joined by
// +, unary -, = and <> inside brackets, with blanks between.
//
// Properties: compiling never throws and fails only with a reason; what
// compiles evaluates, with every name undefined, defined as text and as a
// number, and evaluates the same again; a text between double quotes is
// itself; a built expression compiles and has its value.

#include "FuzzCheck.h"

#include "platform/FormatSettings.h"
#include "platform/llengine/LlEngine.h"
#include "platform/llengine/LlExpression.h"

namespace ll = melvorn::ll;

namespace {

struct Generatore
{
    const uint8_t *p;
    const uint8_t *fine;
    int campi = 0;

    uint8_t byte() { return p < fine ? *p++ : 0; }
    QString spazi() { return QString(byte() % 3 == 0 ? 1 : 0, QLatin1Char(' ')); }

    // Kinds: 0 text, 1 number, 2 Boolean.
    QString genera(int tipo, int profondita, ll::Value &atteso)
    {
        const uint8_t b = byte();
        const bool foglia = profondita > 6 || b % 3 != 0;
        if (tipo == 0) {
            if (foglia) {
                static const QString alfabeto = QStringLiteral(" aZ9+-=()<>,.$àé€\t");
                QString s;
                for (int n = b % 5; n > 0; --n)
                    s += alfabeto[byte() % alfabeto.size()];
                if (b % 4 == 1) {
                    atteso = ll::Value::ofText(QStringLiteral("valore%1").arg(campi));
                    return QStringLiteral("CAMPO%1").arg(campi++);
                }
                atteso = ll::Value::ofText(s);
                return (b % 4 == 2 ? QLatin1Char('\'') : QLatin1Char('"')) + s + (b % 4 == 2 ? QLatin1Char('\'') : QLatin1Char('"'));
            }
            ll::Value a, c;
            const QString x = genera(0, profondita + 1, a), y = genera(0, profondita + 1, c);
            atteso = ll::Value::ofText(a.text + c.text);
            return QLatin1Char('(') + spazi() + x + spazi() + QLatin1Char('+') + spazi() + y + spazi() + QLatin1Char(')');
        }
        if (tipo == 1) {
            if (foglia) {
                const int n = byte() % 1000;
                atteso = ll::Value::ofNumber(n);
                return QString::number(n);
            }
            ll::Value a, c;
            if (b % 2) {
                const QString x = genera(1, profondita + 1, a);
                atteso = ll::Value::ofNumber(-a.number);
                return QStringLiteral("-") + spazi() + x;
            }
            const QString x = genera(1, profondita + 1, a), y = genera(1, profondita + 1, c);
            atteso = ll::Value::ofNumber(a.number + c.number);
            return QLatin1Char('(') + x + spazi() + QLatin1Char('+') + spazi() + y + QLatin1Char(')');
        }
        if (foglia) {
            atteso = ll::Value::ofBool(b % 2);
            return b % 2 ? QStringLiteral("True") : QStringLiteral("false");
        }
        ll::Value a, c;
        const int operandi = b % 2;
        const QString x = genera(operandi, profondita + 1, a), y = genera(operandi, profondita + 1, c);
        const bool uguali = operandi == 0 ? a.text == c.text : a.number == c.number;
        const bool diverso = byte() % 2;
        atteso = ll::Value::ofBool(diverso ? !uguali : uguali);
        return QLatin1Char('(') + x + spazi() + (diverso ? QStringLiteral("<>") : QStringLiteral("=")) + spazi() + y
            + QLatin1Char(')');
    }
};

ll::Value valuta(const ll::Expression &e, const ll::Symbols &campi, const ll::Symbols &variabili)
{
    const ll::EvalContext ctx{&campi, &variabili, 3, QStringLiteral("9")};
    return e.evaluate(ctx);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const bool impostato = [] {
        melvorn::format::applyItalianSettings();
        return true;
    }();
    (void)impostato;
    ll::Symbols campi, variabili;
    QString errore;
    if (data[0] % 2 == 0) {
        const QString testo = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
        const std::optional<ll::Expression> e = ll::Expression::compile(testo, campi, variabili, &errore);
        FUZZ_CHECK(e.has_value() == errore.isEmpty());
        if (!testo.contains(QLatin1Char('"'))) {
            const auto citato = ll::Expression::compile(QLatin1Char('"') + testo + QLatin1Char('"'), campi, variabili);
            FUZZ_CHECK(citato && valuta(*citato, campi, variabili).display() == testo);
        }
        if (!e)
            return 0;
        const QString prima = valuta(*e, campi, variabili).display();
        FUZZ_CHECK(valuta(*e, campi, variabili).display() == prima);
        for (int tipo : {ll::LlTypeText, ll::LlTypeNumeric, ll::LlTypeDate, ll::LlTypeBoolean}) {
            // Every name the text may hold: the words of the text.
            QString parola;
            for (const QChar c : testo + QLatin1Char(' ')) {
                if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('$')) {
                    parola += c;
                } else if (!parola.isEmpty()) {
                    campi.define(parola, testo.left(20), tipo);
                    parola.clear();
                }
            }
            (void)valuta(*e, campi, variabili).display();
        }
        return 0;
    }
    Generatore g{data + 1, data + size};
    ll::Value atteso;
    const QString testo = g.genera(data[0] / 2 % 3, 0, atteso);
    for (int i = 0; i < g.campi; ++i)
        campi.define(QStringLiteral("campo%1").arg(i), QStringLiteral("valore%1").arg(i), ll::LlTypeText);
    const std::optional<ll::Expression> e = ll::Expression::compile(testo, campi, variabili, &errore);
    if (!e)
        fprintf(stderr, "%s: %s\n", qPrintable(testo), qPrintable(errore));
    FUZZ_CHECK(e.has_value());
    const ll::Value v = valuta(*e, campi, variabili);
    if (atteso.kind == ll::Value::Kind::Text)
        FUZZ_CHECK(v.kind == ll::Value::Kind::Text && v.text == atteso.text);
    else
        FUZZ_CHECK(v.kind == atteso.kind && v.number == atteso.number);
    return 0;
}

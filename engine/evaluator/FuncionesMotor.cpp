/*
 * Holds a fixed table of twenty signatures for the functions the evaluator answers itself, plus
 * two read-only ways into it. FirmasMotor returns the whole table in its stored order, with IIF
 * and its two aliases first. FirmaMotorDe looks up one row by key. The rows only describe the
 * functions: in `evaluados` bit i marks argument i as a formula, so AskString's 0b1101 evaluates
 * positions 0, 2 and 3 and leaves position 1 alone.
 */
#include "evaluator/FuncionesMotor.h"

#include <array>

namespace ovrin {

namespace {

using K = ResultadoFuncion;

// Columns: key, name, arguments, evaluated arguments (bits), conditional,
// maximum, result, summary.
constexpr std::array<FirmaMotor, 20> kMotor{{
    {"IIF", "IIF", "condition, if true, if false", 0b111, true, 3, K::Cualquiera,
     "one of two values, only the chosen one evaluated; other than 3 arguments fails"},
    {"IF", "IF", "condition, if true, if false", 0b111, true, 3, K::Cualquiera, "the same as IIF"},
    {"COND", "COND", "condition, if true, if false", 0b111, true, 3, K::Cualquiera, "the same as IIF"},
    {"PAGE", "Page", "", 0, false, 0, K::Numero, "the page being printed"},
    {"PAGES", "Pages", "", 0, false, 0, K::Numero, "the pages of the document"},
    {"TOTALPAGES", "TotalPages", "", 0, false, 0, K::Numero, "the same as Pages"},
    {"LASTPAGE", "LastPage", "", 0, false, 0, K::Logico, "whether this is the last page"},
    {"PAGEBY", "PageBy", "key", 0b1, false, 1, K::Numero, "the page among the pages that carry the key"},
    {"TOTALPAGESBY", "TotalPagesBy", "key", 0b1, false, 1, K::Numero, "the pages that carry the key"},
    {"LASTPAGEBY", "LastPageBy", "key", 0b1, false, 1, K::Logico, "whether this is the key's last page"},
    {"ASKSTRING", "AskString", "prompt, (unused), default, length", 0b1101, false, 4, K::Texto,
     "the answer prepared for the prompt, or the default, cut to the length"},
    {"PROJECTPATH", "ProjectPath", "[file]", 0b1, false, 1, K::Texto,
     "the report's folder, or with a true argument its file"},
    {"SUM", "Sum", "formula", 0b1, false, 1, K::Numero, "the formula summed over the detail records so far"},
    {"PREVIOUS", "Previous", "formula", 0b1, true, 1, K::Cualquiera,
     "the formula on the previous detail record, nil when there is none"},
    {"NEXT", "Next", "formula", 0b1, true, 1, K::Cualquiera,
     "the formula on the next detail record, nil when there is none"},
    {"RECNO", "Recno", "", 0, false, 0, K::Numero, "the detail record's number, from 1 (0 outside the detail)"},
    {"RECCOUNT", "Reccount", "", 0, false, 0, K::Numero, "the detail records of the document"},
    {"GROUPCHANGED", "GroupChanged", "formula", 0b1, true, 1, K::Logico,
     "whether the formula differs from the previous record's"},
    {"ISFIRSTRECORD", "IsFirstRecord", "", 0, false, 0, K::Logico, "whether this is the first detail record"},
    {"ISLASTRECORD", "IsLastRecord", "", 0, false, 0, K::Logico, "whether this is the last detail record"},
}};

}  // namespace

// The span covers all twenty rows, and it stays valid for the whole run because it views a
// constexpr array with static storage.
std::span<const FirmaMotor> FirmasMotor() noexcept { return kMotor; }

// This is a linear scan that compares the whole key exactly and is case-sensitive. "PAGE" finds
// only its own row, while "PAG" or "page" find nothing and get nullptr. Every key appears once, so
// the first match is the only one.
const FirmaMotor* FirmaMotorDe(std::string_view clave) noexcept {
    for (const FirmaMotor& f : kMotor) {
        if (f.clave == clave) return &f;
    }
    return nullptr;
}

}  // namespace ovrin

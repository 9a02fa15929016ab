// The statistical aggregates other families share: SUBTOTALE computes its
// codes 1 to 5, 7, 8, 10 and 11 (and the same plus 100) with the very
// functions of this family.
#ifndef NUMIRA_FUNCTIONS_STATISTICAL_H_
#define NUMIRA_FUNCTIONS_STATISTICAL_H_

namespace numira {

class FormulaResult;

// Aggregates the arguments from `first_argument` to the last as the
// function of SUBTOTALE's `code` does (1 MEDIA, 2 CONTA.NUMERI,
// 3 CONTA.VALORI, 4 MAX, 5 MIN, 7 DEV.ST, 8 DEV.ST.POP, 10 VAR, 11 VAR.POP;
// 101 to 111 the same) and pushes its value, an error value when it fails.
// Values in hidden rows are skipped when the caller has set
// `r.skip_hidden_rows`. Returns false, having done nothing, for any other code
// (6 PRODOTTO and 9 SOMMA are not statistical).
bool StatisticalSubtotal(FormulaResult& r, int code, int first_argument);

}  // namespace numira

#endif  // NUMIRA_FUNCTIONS_STATISTICAL_H_

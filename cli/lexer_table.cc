/*
 * Holds the grammar that lex_run follows: for each state, the separators it accepts and the state
 * each leads to. A separator without a row is an error there. The list state has no row for the
 * end of the text, so an unclosed list or quote is refused.
 */
#include "cli/lexer_state.h"

// Every row of a state carries that state's two actions.
#define ITEM_ROW(sep, next) {sep, next, item_check, item_store}
#define OPTION_ROW(sep, next) {sep, next, option_name_check, option_name_store}
#define VALUE_ROW(sep, next) {sep, next, value_check, value_store}
// List values are checked more strictly than a first value but stored by the same action.
#define LIST_ROW(sep, next) {sep, next, list_value_check, value_store}

// Each first row is the sum of the counts before it: 6, 6 + 5 = 11, 11 + 6 = 17. A row added to
// one state moves all the states after it.
const LexState LEX_STATE_TABLE[kLexStateCount] = {
    {0, 6},   // LEX_ITEM
    {6, 5},   // LEX_OPTION
    {11, 6},  // LEX_VALUE
    {17, 6},  // LEX_LIST
};

const LexRow LEX_ROW_TABLE[kLexRowCount] = {
    ITEM_ROW(g_lex_option_text, LEX_OPTION),  // 0
    ITEM_ROW(" ", LEX_ITEM),
    ITEM_ROW("\t", LEX_ITEM),
    ITEM_ROW(",", LEX_ITEM),
    ITEM_ROW("+", LEX_ITEM),
    ITEM_ROW("", LEX_END),
    OPTION_ROW("=", LEX_VALUE),  // 6
    OPTION_ROW(g_lex_option_text, LEX_OPTION),
    OPTION_ROW(" ", LEX_ITEM),
    OPTION_ROW("\t", LEX_ITEM),
    OPTION_ROW("", LEX_END),
    VALUE_ROW("(", LEX_LIST),  // 11
    VALUE_ROW(" ", LEX_ITEM),
    VALUE_ROW("\t", LEX_ITEM),
    VALUE_ROW(g_lex_option_text, LEX_OPTION),
    VALUE_ROW("", LEX_END),
    VALUE_ROW("'", LEX_LIST),
    LIST_ROW(",", LEX_LIST),  // 17
    LIST_ROW("+", LEX_LIST),
    LIST_ROW(" ", LEX_LIST),
    LIST_ROW("\t", LEX_LIST),
    LIST_ROW(")", LEX_ITEM),
    LIST_ROW("'", LEX_ITEM),
};

#undef ITEM_ROW
#undef OPTION_ROW
#undef VALUE_ROW
#undef LIST_ROW

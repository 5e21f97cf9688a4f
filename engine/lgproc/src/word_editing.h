// The bodies of the user-dictionary and lexicon exports.
#pragma once

#include "qd7mlg6.h"

namespace kelva::lgproc {

int RegistWord(AnalysisContext* context, LNG_WORDPARAM* word);
int EraseWord(AnalysisContext* context, LNG_WORDPARAM* word);
int PickupWord(AnalysisContext* context, LNG_WORDPARAM* word);
int ChangeUserDictionaries(AnalysisContext* context, LNG_INITPARAM* param);

// The lexicon is a separate source from the user dictionaries: LookUpDictionaries asks it first,
// then each dictionary view, and gives the words of both the kind kWordUser.
int LexiconAdd(AnalysisContext* context, LNG_WORDPARAM* word);
int LexiconDelete(AnalysisContext* context, LNG_WORDPARAM* word);
int LexiconFind(AnalysisContext* context, LNG_WORDPARAM* word);

}  // namespace kelva::lgproc

// Splitting of Orskel's comma-separated lists (servers, net send targets, mail
// recipients) in place, with empty pieces dropped.
#pragma once

// Returns the next non-empty piece of *ppszRest and cuts it off with a NUL, leaving
// *ppszRest at the text after it; null when no piece is left.
char* PszNextListItem(char** ppszRest);

#pragma once
// Package data of the front end: the name of the loading-screen package in use.

const char *GetLoadingScreenPackageName();
void SetLoadingScreenPackageName(const char *name);

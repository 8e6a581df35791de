// The agent's temporary MAPI profile: a name no other start uses, the profile with the
// message service "MSEMS_EdkMbAgent" described in MAPISVC.INF, and its deletion.
#pragma once

#include "simhost/global_memory.h"
#include "simhost/mapi.h"
#include "simhost/mapi_admin.h"
#include "simhost/registry.h"

// The size of the agent's profile name buffer, in bytes with the NUL.
const ULONG cbAgentProfileName = 255;

// The machine-wide mutex that keeps agents starting at the same time from writing
// MAPISVC.INF while another one reads its rows.
const char szAgentServiceInfMutex[] = "Tarnwick MAPISVC.INF";
// How long a start-up waits for another agent to give the mutex back: one agent that
// hangs while it holds it must not hold every other agent's start-up for ever.
const DWORD dwAgentServiceInfWait = 30000;
// What HrCreateAgentProfile gives when the wait runs out.
const HRESULT hrAgentServiceInfBusy = HRESULT_FROM_WIN32(WAIT_TIMEOUT);

// The service's rows and the names CreateMsgService is called with.
const char szAgentServiceName[] = "MSEMS_EdkMbAgent";
const char szAgentServiceDisplayName[] = "Exchange Access for EDK Mailbox Agents";

// HrMakeUniqueProfileName: "<prefix> <process id><file time high><file time low>", each
// number 8 lower-case hexadecimal digits, into the buffer of cbBuffer bytes. E_FAIL when
// it does not fit with its NUL; the buffer is all zeros on any failure.
HRESULT HrMakeUniqueProfileName(LPCSTR lpszPrefix, ULONG cbBuffer, LPSTR lpszBuffer);

// HrCreateAgentProfile: reads the service's Parameters, checks its "ObjectGUID", creates
// the profile and adds the message service. S_OK; E_ACCESSDENIED when a profile of the
// name existed already (left unchanged); hrAgentServiceInfBusy when another agent kept
// MAPISVC.INF for longer than dwAgentServiceInfWait (the profile stays, without the
// service); E_FAIL, a mapped Win32 error or a MAPI error.
HRESULT HrCreateAgentProfile(LPCSTR lpszServiceName, LPCSTR lpszProfileName);

// HrDeleteAgentProfile: the result of deleting the profile; the registry is flushed on
// every path.
HRESULT HrDeleteAgentProfile(LPCSTR lpszProfileName);

// HrReadRegistryValue: the value whole in a new fixed global block (GlobalFree), with its
// type and byte count. The block holds one zero byte more than the value, so text read
// from it always ends, whether or not the value brought its NUL. *lppbData is null on
// failure.
HRESULT HrReadRegistryValue(HKEY hKey, LPCSTR lpszValueName, DWORD* lpdwType, DWORD* lpcbData, LPBYTE* lppbData);

// HrWriteAgentServiceInf: writes the 46 rows of the service into MAPISVC.INF with the
// home server, the agent mailbox name (site name and common name joined) and the version.
HRESULT HrWriteAgentServiceInf(LPCSTR lpszHomeServer, LPCSTR lpszSiteName, LPCSTR lpszCommonName);

// HrCheckProfileExists: E_ACCESSDENIED when a profile of the name exists (without regard
// to case), S_OK when none does, or the error of reading the profile table.
HRESULT HrCheckProfileExists(LPPROFADMIN lpProfAdmin, LPCSTR lpszProfileName);

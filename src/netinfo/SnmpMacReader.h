#pragma once
// ReadMacBySnmp: the MAC address as the SNMP interface table would give it.
//
// Contract
// - Returns a pointer to this reader's own 20-character buffer (static
//   storage, overwritten by its next call) holding the last Ethernet
//   address of the interface table as 12 lowercase hexadecimal digits, or
//   null when the SNMP agent cannot be loaded.
// - Linux has no SNMP extension agent for this program to load, so the
//   result is always null, as on a Windows system without the agent.
// - Any thread.

const wchar_t* ReadMacBySnmp();

// Placeholder: the aggregator is being written.
#include "kycpuinfoex.h"
#include "kymaccpustatus.h"
int CKyCpuInfoEx::m_nCpuNumber = 0;
CKyCpuInfoEx::CKyCpuInfoEx() : m_pCpuStatus(new KyMacCpuStatus) {}
CKyCpuInfoEx::~CKyCpuInfoEx() { delete m_pCpuStatus; m_pCpuStatus = nullptr; }
float CKyCpuInfoEx::GetCpuUsage(QQueue<float> &) { return 0; }
int CKyCpuInfoEx::GetCpuNumber() { return 1; }

// Placeholder: the sampler is being written.
#include "kymaccpustatus.h"
KyMacCpuStatus::KyMacCpuStatus() : m_host(0), m_processorSet(0), m_lastTicks(nullptr), m_lastCount(0) {}
KyMacCpuStatus::~KyMacCpuStatus() {}
void KyMacCpuStatus::currentLoad(std::vector<CpuStatusOfAllProcs> &, bool) {}
void KyMacCpuStatus::getCpuName(std::string &s) { s = m_cpuName; }
void KyMacCpuStatus::getCpuSpeed(std::string &s) { s = m_cpuSpeed; }
void KyMacCpuStatus::_cpuPrettyName(std::string &s) { s.clear(); }
void KyMacCpuStatus::loadAverage(std::string &s) { s.clear(); }
void KyMacCpuStatus::currentProcessorTasks(std::string &s) { s.clear(); }

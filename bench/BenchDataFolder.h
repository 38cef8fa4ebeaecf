#pragma once
// The data folder the benchmarks measure over, of the shape an agency has: agents, then businesses
// of which two in three name an agent. Names come in no particular order, some equal, so that
// sorting does real work. Each benchmark adds the fields its measurement needs and decides where
// and how a record is written. (A header only: every bench/*.cpp is a program of its own.)

#include "records/CDataIO.h"

#include <QString>
#include <functional>

// One submission receipt of the benchmarks' businesses, receipt number ANumber for period APeriod.
inline void AddBenchReceipt(TJson_Business &ABusiness, int ANumber, const QString &APeriod) {
  ABusiness.AddSubmissionReceipt(QStringLiteral("XQ%1").arg(ANumber), QStringLiteral("0925%1").arg(ANumber),
                                 QStringLiteral("BANK"), APeriod, QStringLiteral("2024-05-07T10:12:34.000Z"),
                                 QStringLiteral("r-%1").arg(ANumber), QStringLiteral("2024-05-07T10:12:34.567Z"));
}

// Builds AAgents agents and then ABusinesses businesses, in that order: AAgent and ABusiness add
// the benchmark's own fields to record i, then AWrite writes the record's JSON.
inline void WriteBenchFolder(int ABusinesses, int AAgents, const std::function<void(TJson_Agent &, int)> &AAgent,
                             const std::function<void(TJson_Business &, int)> &ABusiness,
                             const std::function<void(TDataIO_Type, const QString &AJson)> &AWrite) {
  QStringList guids;
  for (int i = 0; i < AAgents; ++i) {
    TJson_Agent agent;
    agent.SetName(QStringLiteral("Agent %1").arg((i * 7) % AAgents, 5, 10, QLatin1Char('0')));
    agent.SetAddress(QStringLiteral("\"%1 Station Road\",Leeds,\"LS1 1AA\"").arg(i));
    agent.SetEnrolledVAT(true);
    AAgent(agent, i);
    AWrite(TDataIO_Type::diotAgent, agent.ToJsonString());
    guids << agent.GUID();
  }
  for (int i = 0; i < ABusinesses; ++i) {
    TJson_Business business;
    business.SetName(QStringLiteral("Business %1 Ltd").arg((i * 7919) % (ABusinesses * 3 / 4 + 1)));
    business.SetVrn(QStringLiteral("%1").arg(100000000 + i));
    business.SetAgentGUID(AAgents == 0 || i % 3 == 0 ? QString() : guids[(i * 31) % AAgents]);
    ABusiness(business, i);
    AWrite(TDataIO_Type::diotBusiness, business.ToJsonString());
  }
}

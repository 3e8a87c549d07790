#pragma once
// A record is a value type made of fields (an objective, a checkpoint's entry) that scene
// files write as an object and playtests read like a component's fields. It names itself
// and declares its description; its .cpp file gives the fields (core/registration.h):
//   struct Objectives {
//       static constexpr const char* kRecordName = "Objectives";
//       std::string ObjectiveName;
//       float ObjectiveTime = 0.0f;
//       static void describe(FieldListBuilder<Objectives>& b);
//   };
//   REGISTER_RECORD(ObjectiveManager::Objectives) { FIELDS(ObjectiveName, ObjectiveTime); }

namespace truant {

template <class Owner>
class FieldListBuilder;

}  // namespace truant

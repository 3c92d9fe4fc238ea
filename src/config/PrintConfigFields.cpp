#include "config/PrintConfigFields.h"

#include <cstdio>

namespace jetdesk {

namespace {

#define JD_FIELD(name)        \
  ConfigField {               \
#name, &PrintConfig::name \
  }

std::vector<ConfigField> BuildFields() {
  std::vector<ConfigField> fields = {JD_FIELD(headType),
                                     JD_FIELD(JetPrintHead),
                                     JD_FIELD(CrcAddorSub),
                                     JD_FIELD(nozzlesPerCartridge),
                                     JD_FIELD(nozzlesAllCartridges),
                                     JD_FIELD(firingSlots),
                                     JD_FIELD(firingSlotsAllCartridges)};
  for (const ColumnArray& array : kColumnArrays) {
    for (int i = 0; i < kNozzleColumns; ++i) {
      fields.push_back({array.name + std::to_string(i), ColumnRef{array.array, i}});
    }
  }
  std::vector<ConfigField> rest = {JD_FIELD(SpeedH),
                                   JD_FIELD(SpeedM),
                                   JD_FIELD(SpeedL),
                                   JD_FIELD(xScaleRatio),
                                   JD_FIELD(yScaleRatio),
                                   JD_FIELD(XSCALE_T),
                                   JD_FIELD(YSCALE_T),
                                   JD_FIELD(XSCALE_R),
                                   JD_FIELD(YSCALE_R),
                                   JD_FIELD(WORKPATH),
                                   JD_FIELD(USERNAME),
                                   JD_FIELD(ENUSERNAME),
                                   JD_FIELD(DPINumPerM),
                                   JD_FIELD(DPINumPerMDisk4),
                                   JD_FIELD(DPINumPerMLinear),
                                   JD_FIELD(DPINumPerMDisk6),
                                   JD_FIELD(dotsPerUnit),
                                   JD_FIELD(rowsPerUnit),
                                   JD_FIELD(unitsPerMm),
                                   JD_FIELD(mmPerUnit),
                                   JD_FIELD(EdStepB),
                                   JD_FIELD(stepBaseAll),
                                   JD_FIELD(EdLRCrcValue),
                                   JD_FIELD(EdLRCrcValueLow),
                                   JD_FIELD(EdLRCrcValueMiddle),
                                   JD_FIELD(EdLRCrcValueHigh),
                                   JD_FIELD(startOffsetDots),
                                   JD_FIELD(EdLeftValue),
                                   JD_FIELD(EdJumpValue),
                                   JD_FIELD(EdLineSection),
                                   JD_FIELD(ELineWidth),
                                   JD_FIELD(PRINTROTATION90),
                                   JD_FIELD(PRINTMIRROR),
                                   JD_FIELD(PRINTAUTO),
                                   JD_FIELD(PRINTROTATION90_CLOCKWISE),
                                   JD_FIELD(PRINTROTATION90_UNCLOCKWISE),
                                   JD_FIELD(WashBegin),
                                   JD_FIELD(WashEnd),
                                   JD_FIELD(WashCnt),
                                   JD_FIELD(WashFreq),
                                   JD_FIELD(FlashJetPOS),
                                   JD_FIELD(FlashJetTime),
                                   JD_FIELD(WashPass),
                                   JD_FIELD(WaitPos),
                                   JD_FIELD(WashEnable),
                                   JD_FIELD(MAXWIDTH),
                                   JD_FIELD(MAXLENGTHM),
                                   JD_FIELD(USBPACKAGESIZE),
                                   JD_FIELD(USBTIMEOUT),
                                   JD_FIELD(JETPRINTHEADWIDTH),
                                   JD_FIELD(DATACOMPRESS),
                                   JD_FIELD(PLTFONTSIZE),
                                   JD_FIELD(UCSPEED),
                                   JD_FIELD(ENSPEED),
                                   JD_FIELD(YIDLESPEED),
                                   JD_FIELD(YSTARTSPEED),
                                   JD_FIELD(YMAXSPEED),
                                   JD_FIELD(YACCSPEED),
                                   JD_FIELD(YOFFSET),
                                   JD_FIELD(ENMOTORSETTING),
                                   JD_FIELD(BELTWIDTH),
                                   JD_FIELD(XJUMP),
                                   JD_FIELD(XIDLESPEED),
                                   JD_FIELD(XLOWSPEEDMIN),
                                   JD_FIELD(XLOWSPEEDMAX),
                                   JD_FIELD(XMIDSPEEDMIN),
                                   JD_FIELD(XMIDSPEEDMAX),
                                   JD_FIELD(XHIGHSPEEDMIN),
                                   JD_FIELD(XHIGHSPEEDMAX),
                                   JD_FIELD(XACC),
                                   JD_FIELD(XNOACC),
                                   JD_FIELD(XUNACC),
                                   JD_FIELD(XSIDECORRECT),
                                   JD_FIELD(ENXMOTORSETTING),
                                   JD_FIELD(FACTORYRESTOREENABLE),
                                   JD_FIELD(FACTORYWIDTHMAX),
                                   JD_FIELD(FACTORYIDLETIMEOUT),
                                   JD_FIELD(FACTORYPRINTTIMEOUT),
                                   JD_FIELD(rasterRatio),
                                   JD_FIELD(encoderType),
                                   JD_FIELD(FACTORYLCDTYPE),
                                   JD_FIELD(FACTORYMENULANGUAGE),
                                   JD_FIELD(STARTOFFSETXR),
                                   JD_FIELD(STARTOFFSETXL),
                                   JD_FIELD(STARTOFFSETYR),
                                   JD_FIELD(STARTOFFSETYL),
                                   JD_FIELD(DELETEFILE)};
  fields.insert(fields.end(), rest.begin(), rest.end());
  return fields;
}

#undef JD_FIELD

std::string FieldText(const PrintConfig& config, const FieldRef& ref) {
  struct Visitor {
    const PrintConfig& config;
    std::string operator()(std::monostate) const { return ""; }
    std::string operator()(std::string PrintConfig::*m) const { return config.*m; }
    std::string operator()(float PrintConfig::*m) const {
      char text[64];
      std::snprintf(text, sizeof text, "%.9g", static_cast<double>(config.*m));
      return text;
    }
    std::string operator()(ColumnRef c) const { return std::to_string((config.*c.array)[c.index]); }
    std::string operator()(bool PrintConfig::*m) const { return std::to_string(int{config.*m}); }
    std::string operator()(uint8_t PrintConfig::*m) const { return std::to_string(int{config.*m}); }
    std::string operator()(int32_t PrintConfig::*m) const { return std::to_string(config.*m); }
  };
  return std::visit(Visitor{config}, ref);
}

}  // namespace

const std::vector<ConfigField>& ConfigFields() {
  static const std::vector<ConfigField> fields = BuildFields();
  return fields;
}

FieldRef FindConfigField(std::string_view name) {
  for (const ConfigField& field : ConfigFields()) {
    if (field.name == name) return field.ref;
  }
  return std::monostate{};
}

std::vector<std::pair<std::string, std::string>> ListConfigFields(const PrintConfig& config) {
  std::vector<std::pair<std::string, std::string>> list;
  for (const ConfigField& field : ConfigFields()) {
    list.emplace_back(field.name, FieldText(config, field.ref));
  }
  return list;
}

}  // namespace jetdesk

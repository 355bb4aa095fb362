SIMKWC.DAT  
SIM.OUT     
RET.OUT     
CON.OUT     
SYNTHETIC: RETENTION AND LOG K(WC), MUALEM M=1-1/N          
    3    2    0    1    0    3   30
WCR  WCS  ALPHAN    M    L    KS   
    .05000    .40000    .05000   1.40000    .50000    .50000  10.00000
    1    1    1    1    0    0    1
    .50000    5
